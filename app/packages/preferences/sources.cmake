list(APPEND APP_LOGIC_SOURCES ${CMAKE_CURRENT_LIST_DIR}/shared_preferences.cpp)
