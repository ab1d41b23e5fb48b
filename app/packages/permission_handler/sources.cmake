list(APPEND APP_LOGIC_SOURCES ${CMAKE_CURRENT_LIST_DIR}/permission_handler.h ${CMAKE_CURRENT_LIST_DIR}/permission_handler.cpp)
