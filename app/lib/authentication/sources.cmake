list(APPEND APP_LOGIC_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/user_repository.cpp)
list(APPEND APP_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/auth_provider.cpp
  ${CMAKE_CURRENT_LIST_DIR}/login_page.cpp)
