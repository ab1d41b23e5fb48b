list(APPEND APP_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/build_abstract_word.cpp
  ${CMAKE_CURRENT_LIST_DIR}/build_tarkun_word.cpp
  ${CMAKE_CURRENT_LIST_DIR}/build_dunhaver_word.cpp
  ${CMAKE_CURRENT_LIST_DIR}/build_custom_word.cpp
  ${CMAKE_CURRENT_LIST_DIR}/build_verse.cpp
  ${CMAKE_CURRENT_LIST_DIR}/word_save_button.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nothing_found_widget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sliver_list_section.cpp
  ${CMAKE_CURRENT_LIST_DIR}/word_tab_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tarkun_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dunhaver_list.cpp
)
