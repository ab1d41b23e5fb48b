list(APPEND APP_LOGIC_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/app_settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/constants.h
  ${CMAKE_CURRENT_LIST_DIR}/preference_keys.h
  ${CMAKE_CURRENT_LIST_DIR}/controller/url_controller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/controller/share_controller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/models/user_favourites.cpp
  ${CMAKE_CURRENT_LIST_DIR}/utils/bidi_isolation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/utils/bool_notifier.h
  ${CMAKE_CURRENT_LIST_DIR}/utils/global_key.h
  ${CMAKE_CURRENT_LIST_DIR}/utils/globals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/utils/preferences_store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/utils/utils.cpp)
list(APPEND APP_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/utils/colors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/utils/icons.cpp
  ${CMAKE_CURRENT_LIST_DIR}/utils/painted_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/utils/rounded_frame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/utils/scaffold_messenger.cpp
  ${CMAKE_CURRENT_LIST_DIR}/utils/text_style.cpp
  ${CMAKE_CURRENT_LIST_DIR}/utils/wrapped_lines.cpp
  ${CMAKE_CURRENT_LIST_DIR}/utils/responsive.cpp)
