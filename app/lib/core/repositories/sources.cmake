list(APPEND APP_LOGIC_SOURCES ${CMAKE_CURRENT_LIST_DIR}/supabase_queries.cpp)
list(APPEND APP_LOGIC_SOURCES ${CMAKE_CURRENT_LIST_DIR}/firestore_repository.cpp)
list(APPEND APP_LOGIC_SOURCES ${CMAKE_CURRENT_LIST_DIR}/cloud_functions_repository.cpp ${CMAKE_CURRENT_LIST_DIR}/notifications_repository.cpp)
