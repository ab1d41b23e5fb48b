list(APPEND APP_LOGIC_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/saved_entries.cpp)
list(APPEND APP_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/saved_tab.cpp
  ${CMAKE_CURRENT_LIST_DIR}/words.cpp
  ${CMAKE_CURRENT_LIST_DIR}/proverbs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/expressions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/favourites.cpp)
