list(APPEND APP_LOGIC_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/push_navigation.cpp)
list(APPEND APP_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/screens/homepage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/category_widget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/daily_widget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/daily_widget_screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/home_card.cpp)
