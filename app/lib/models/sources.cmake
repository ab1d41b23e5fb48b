list(APPEND APP_LOGIC_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/change_notifier.cpp
  ${CMAKE_CURRENT_LIST_DIR}/row_values.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pure_word.cpp
  ${CMAKE_CURRENT_LIST_DIR}/favourites_lookup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dictionary_type.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tarkun_word.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dunhaver_word.cpp
  ${CMAKE_CURRENT_LIST_DIR}/custom_word.cpp
  ${CMAKE_CURRENT_LIST_DIR}/expression.cpp
  ${CMAKE_CURRENT_LIST_DIR}/proverb.cpp)
