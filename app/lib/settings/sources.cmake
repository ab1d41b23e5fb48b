list(APPEND APP_LOGIC_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/controller/notifications_controller.cpp)
list(APPEND APP_LOGIC_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/models/general_option.cpp
  ${CMAKE_CURRENT_LIST_DIR}/models/social_media.cpp)
list(APPEND APP_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/about.cpp
  ${CMAKE_CURRENT_LIST_DIR}/controller/sign_out_controller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/setting_screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/change_notification_switch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/elided_label.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/flexible_container.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/general_card.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/settings_divider.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/social_media_card.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/theme_square.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/user_preference_card.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/user_profil_container.cpp)
