list(APPEND APP_LOGIC_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/sign_in_with_apple.h ${CMAKE_CURRENT_LIST_DIR}/sign_in_with_apple.cpp)
