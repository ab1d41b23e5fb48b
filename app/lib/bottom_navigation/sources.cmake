list(APPEND APP_LOGIC_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/tab_bloc.cpp)
list(APPEND APP_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/navigation_rail.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tab_pages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tab_screen.cpp)
