list(APPEND APP_LOGIC_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/cloud_functions.h ${CMAKE_CURRENT_LIST_DIR}/cloud_functions.cpp)
