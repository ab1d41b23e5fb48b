list(APPEND APP_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/poem_details.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/like_button.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/report_button.cpp)
