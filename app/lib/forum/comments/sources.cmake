list(APPEND APP_LOGIC_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/comments_cubit.cpp)
list(APPEND APP_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/comment_container.cpp
  ${CMAKE_CURRENT_LIST_DIR}/comments_screen.cpp)
