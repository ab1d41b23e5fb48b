list(APPEND APP_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/az_common.cpp
  ${CMAKE_CURRENT_LIST_DIR}/index_bar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/az_listview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../dictionnaries/widgets/alphabitical_list.cpp)
