list(APPEND APP_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/text_translator_screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clickable_text_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bottom_sheet.cpp)
