list(APPEND APP_LOGIC_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/google_sign_in.h ${CMAKE_CURRENT_LIST_DIR}/google_sign_in.cpp)
