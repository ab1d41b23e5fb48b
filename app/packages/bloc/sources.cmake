list(APPEND APP_LOGIC_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/bloc_base.h
  ${CMAKE_CURRENT_LIST_DIR}/bloc_base.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cubit.h
  ${CMAKE_CURRENT_LIST_DIR}/bloc.h
  ${CMAKE_CURRENT_LIST_DIR}/hydrated_storage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hydrated_cubit.h
  ${CMAKE_CURRENT_LIST_DIR}/provider_registry.h)
list(APPEND APP_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/bloc_provider.h
  ${CMAKE_CURRENT_LIST_DIR}/bloc_provider.cpp)
