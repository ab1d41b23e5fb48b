list(APPEND APP_LOGIC_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/relative_time.cpp
  ${CMAKE_CURRENT_LIST_DIR}/time_utils.cpp)
