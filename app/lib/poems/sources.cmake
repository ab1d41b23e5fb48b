list(APPEND APP_LOGIC_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/model/poem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bloc/poem_bloc.cpp)
list(APPEND APP_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/player_widget.cpp)
