list(APPEND APP_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/animated_count.cpp
  ${CMAKE_CURRENT_LIST_DIR}/forum_icons.cpp
  ${CMAKE_CURRENT_LIST_DIR}/loading_button.cpp
  ${CMAKE_CURRENT_LIST_DIR}/popup_menu_button.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_block.cpp
  ${CMAKE_CURRENT_LIST_DIR}/user_avatar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/user_infos_widget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/user_profile_dialog.cpp)
