list(APPEND APP_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/rounded_loading_button.cpp)
