list(APPEND APP_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/card_frame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keyboard_focus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lazy_list_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/live_card_list.cpp
)
