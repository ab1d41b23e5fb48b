list(APPEND APP_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/scan_icons.h ${CMAKE_CURRENT_LIST_DIR}/scan_icons.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scan_result_card.h ${CMAKE_CURRENT_LIST_DIR}/scan_result_card.cpp)
