list(APPEND APP_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/proverb_widget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/proverb_appbar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/proverb_screen.cpp)
