list(APPEND APP_LOGIC_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/poem_filter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/like_toggle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/social_link.cpp)
list(APPEND APP_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/widgets/swiper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/like_button.cpp
  ${CMAKE_CURRENT_LIST_DIR}/poem_container.cpp
  ${CMAKE_CURRENT_LIST_DIR}/poems_screen.cpp
  # The full-screen sequence the screen opens (its pages are the poem details).
  ${CMAKE_CURRENT_LIST_DIR}/../poems_fullscreen/poems_fullscreen_list.cpp)
