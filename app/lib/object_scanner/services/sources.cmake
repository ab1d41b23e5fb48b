list(APPEND APP_LOGIC_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/camera_service.h ${CMAKE_CURRENT_LIST_DIR}/camera_service.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vision_api_service.h ${CMAKE_CURRENT_LIST_DIR}/vision_api_service.cpp)
