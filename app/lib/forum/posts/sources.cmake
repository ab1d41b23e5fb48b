list(APPEND APP_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/context_menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/language_questions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/post_widget.cpp)
