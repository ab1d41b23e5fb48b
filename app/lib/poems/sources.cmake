list(APPEND APP_LOGIC_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/model/poem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bloc/poem_bloc.cpp)
