list(APPEND APP_LOGIC_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/tarkun_dozazo/search_rules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tarkun_dozazo/search_bloc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tarkun_dozazo/search_queries.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tarkun_dozazo/tarkun_bloc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tarkun_dozazo/dunhaver_bloc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tarkun_dozazo/custom_word_bloc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/orlevant_dozazo/bloc/orlevant_bloc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/proverbs_dozazo/bloc/proverb_bloc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/translation/web_translation_client.cpp
)
