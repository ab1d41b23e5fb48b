list(APPEND APP_LOGIC_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/app_theme.cpp
  ${CMAKE_CURRENT_LIST_DIR}/theme_cubit.cpp)
list(APPEND APP_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/theme_style.cpp)

# The text styles' family comes from the system's Open Sans package; its files are
# copied among the assets at build time, never fetched while running.
set(_open_sans_dir /usr/share/fonts/truetype/open-sans)
set(_open_sans_files ${_open_sans_dir}/OpenSans-Regular.ttf ${_open_sans_dir}/OpenSans-Bold.ttf)
set(_open_sans_copies ${LUMIVAR_OUT_DIR}/assets/fonts/OpenSans-Regular.ttf ${LUMIVAR_OUT_DIR}/assets/fonts/OpenSans-Bold.ttf)
add_custom_command(OUTPUT ${_open_sans_copies}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${LUMIVAR_OUT_DIR}/assets/fonts
  COMMAND ${CMAKE_COMMAND} -E copy ${_open_sans_files} ${LUMIVAR_OUT_DIR}/assets/fonts
  COMMAND ${CMAKE_COMMAND} -E touch ${_open_sans_copies}
  DEPENDS ${_open_sans_files}
  COMMENT "Copying the Open Sans fonts")
add_custom_target(app_fonts ALL DEPENDS ${_open_sans_copies})
