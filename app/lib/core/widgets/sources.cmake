list(APPEND APP_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/backdrop_scroll.cpp
  ${CMAKE_CURRENT_LIST_DIR}/card_frame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keyboard_focus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/confirmation_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/draggable_sheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gradient_background.cpp
  ${CMAKE_CURRENT_LIST_DIR}/icon_button.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lazy_list_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/list_scroll_bar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/live_card_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/popup_menu_button.cpp
  ${CMAKE_CURRENT_LIST_DIR}/row_heights.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_block.cpp
)
