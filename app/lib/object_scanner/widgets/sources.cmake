list(APPEND APP_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/scan_camera_view.h ${CMAKE_CURRENT_LIST_DIR}/scan_camera_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scan_icons.h ${CMAKE_CURRENT_LIST_DIR}/scan_icons.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scan_look.h ${CMAKE_CURRENT_LIST_DIR}/scan_look.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scan_result_card.h ${CMAKE_CURRENT_LIST_DIR}/scan_result_card.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scan_result_parts.h ${CMAKE_CURRENT_LIST_DIR}/scan_result_parts.cpp)
