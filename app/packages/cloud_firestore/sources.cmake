list(APPEND APP_LOGIC_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/cloud_firestore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/live_query_list.cpp)
