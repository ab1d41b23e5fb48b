list(APPEND APP_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/root_navigator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/route_table.cpp)
