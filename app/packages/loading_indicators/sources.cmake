list(APPEND APP_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/loading_indicators.cpp)
