list(APPEND APP_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/animated_count.cpp
  ${CMAKE_CURRENT_LIST_DIR}/loading_button.cpp
  ${CMAKE_CURRENT_LIST_DIR}/user_avatar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/user_infos_widget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/user_profile_dialog.cpp)
