list(APPEND APP_LOGIC_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/supabase_client.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rest_transport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/local_transport.cpp)
