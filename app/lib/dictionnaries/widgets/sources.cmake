list(APPEND APP_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/rich_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flow_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/line_height_label.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scroll_controller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/list_shimmer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/remove_from_favourites_dialog.cpp
)
