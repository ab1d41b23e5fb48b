list(APPEND APP_LOGIC_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/vision_label.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dict_entry.cpp)
