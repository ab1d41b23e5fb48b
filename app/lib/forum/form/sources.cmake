list(APPEND APP_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/submit_post_form.cpp
  ${CMAKE_CURRENT_LIST_DIR}/subscribe_button.cpp)
