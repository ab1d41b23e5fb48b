list(APPEND APP_LOGIC_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/comment.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filter_type.cpp
  ${CMAKE_CURRENT_LIST_DIR}/post.cpp
  ${CMAKE_CURRENT_LIST_DIR}/post_selection.cpp)
