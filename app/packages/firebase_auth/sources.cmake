list(APPEND APP_LOGIC_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/firebase_auth.h ${CMAKE_CURRENT_LIST_DIR}/firebase_auth.cpp)
