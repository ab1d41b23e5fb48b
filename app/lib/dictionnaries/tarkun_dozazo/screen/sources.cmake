list(APPEND APP_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/dozazo_screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../widgets/dozazo_appbar.cpp)
