list(APPEND APP_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/root_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/root_page_services.cpp
  ${CMAKE_CURRENT_LIST_DIR}/store_notices.cpp ${CMAKE_CURRENT_LIST_DIR}/store_notices.h)
