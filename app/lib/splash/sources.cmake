list(APPEND APP_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/splash_screen.cpp)
