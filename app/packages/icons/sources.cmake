list(APPEND APP_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/forum_icons.cpp
  ${CMAKE_CURRENT_LIST_DIR}/glyph_icons.cpp
  ${CMAKE_CURRENT_LIST_DIR}/poems_icons.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tinted_svg.cpp)
