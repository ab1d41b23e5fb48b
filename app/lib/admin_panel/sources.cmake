list(APPEND APP_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/admin_panel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clean_screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/poem_submission_screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/review_parts.cpp)
