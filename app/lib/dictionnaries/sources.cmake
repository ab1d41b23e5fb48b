list(APPEND APP_LOGIC_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/tarkun_dozazo/search_rules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/translation/web_translation_client.cpp
)
