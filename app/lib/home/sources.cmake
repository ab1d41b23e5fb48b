list(APPEND APP_LOGIC_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/push_navigation.cpp)
list(APPEND APP_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/banner_carousel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/banner_frame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/banner_links.cpp
  ${CMAKE_CURRENT_LIST_DIR}/toy_banner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tv_banner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screens/homepage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/category_widget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/daily_widget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/daily_widget_screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/home_card.cpp)
