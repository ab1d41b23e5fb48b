list(APPEND APP_LOGIC_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/expression_favourites.cpp)
list(APPEND APP_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/widgets/entry_parts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/expression_widget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/orlevant_appbar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screens/orlevant_screen.cpp)
