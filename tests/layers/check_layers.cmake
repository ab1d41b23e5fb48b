# Checks the layers of the sources: an include that crosses folders of app/lib goes
# downwards only, app/packages includes nothing of app/lib, the folders of backend/ use
# only the folders below them (so none of them sits in a cycle), and the engine, the
# back end and App reach nothing above them.
#
# From the bottom up: app/packages; core and models; the feature folders; then
# bottom_navigation, base, routes and main, the only places that name every feature
# (each of them may include the ones before it in that list). A feature includes
# another feature, and core a feature, only through the uses listed in ALLOWED.
#
# Run: cmake -DSOURCE_DIR=<checkout> -P tests/layers/check_layers.cmake
cmake_minimum_required(VERSION 3.20)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

set(BASE_FOLDERS core models)
set(TOP_FOLDERS bottom_navigation base routes main) # lowest first

# "<folder that includes> <header under app/lib>"
set(ALLOWED
  # The document store repository builds a Comment after writing one.
  "core forum/models/comment.h"
  # The dictionary queries read and give the scanner's candidate records.
  "core object_scanner/models/dict_entry.h"
  "core object_scanner/models/vision_label.h"
  # The letter index of the dictionary lists asks the lists' state holders for a letter.
  "dictionnaries alphabet_list_view/az_common.h"
  "dictionnaries alphabet_list_view/az_listview.h"
  "alphabet_list_view dictionnaries/orlevant_dozazo/bloc/orlevant_bloc.h"
  "alphabet_list_view dictionnaries/proverbs_dozazo/bloc/proverb_bloc.h"
  "alphabet_list_view dictionnaries/tarkun_dozazo/dunhaver_bloc.h"
  "alphabet_list_view dictionnaries/tarkun_dozazo/search_bloc.h"
  "alphabet_list_view dictionnaries/tarkun_dozazo/tarkun_bloc.h"
  # The favourites page shows the dictionaries' entry cards.
  "favourites dictionnaries/orlevant_dozazo/widgets/expression_widget.h"
  "favourites dictionnaries/proverbs_dozazo/proverb_widget.h"
  "favourites dictionnaries/tarkun_dozazo/widgets/build_abstract_word.h"
  # The daily expression opens the set-expression details.
  "home dictionnaries/orlevant_dozazo/widgets/expression_widget.h"
  # The word sheet: the combined word search and its result cards.
  "text_translator dictionnaries/tarkun_dozazo/search_bloc.h"
  "text_translator dictionnaries/tarkun_dozazo/search_state.h"
  "text_translator dictionnaries/tarkun_dozazo/widgets/build_abstract_word.h"
  "text_translator dictionnaries/tarkun_dozazo/widgets/build_verse.h"
  "text_translator dictionnaries/tarkun_dozazo/widgets/nothing_found_widget.h"
  # The poem page opens the word sheet for a selected text.
  "poems text_translator/bottom_sheet.h"
  # The poem cards show the author's avatar and open the profile dialog.
  "poems forum/widgets/user_avatar.h"
  "poems forum/widgets/user_profile_dialog.h"
  # The settings' profile card: the avatar and the statistics row; sign-in and sign-out.
  "settings forum/widgets/user_avatar.h"
  "settings forum/widgets/user_infos_widget.h"
  "settings authentication/login_page.h"
  "settings authentication/user_repository.h"
  # The administration panel reviews submitted poems and cleaning proposals.
  "admin_panel poems/model/poem.h"
  "admin_panel cleaning/sentence.h"
)

set(lib ${SOURCE_DIR}/app/lib)
set(packages ${SOURCE_DIR}/app/packages)
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}/app
  ${lib}/*.h ${lib}/*.cpp ${packages}/*.h ${packages}/*.cpp)
if(NOT sources)
  message(FATAL_ERROR "no sources under ${SOURCE_DIR}/app")
endif()

set(used_allowed)
set(faults)
foreach(source IN LISTS sources)
  file(STRINGS ${SOURCE_DIR}/app/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"lib/")
  string(REGEX MATCH "^[^/]+/[^/]+" from "${source}") # lib/<folder> or packages/<name>
  string(REGEX REPLACE "^[^/]+/" "" from_folder "${from}")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"lib/([^\"]+)\".*" "\\1" header "${line}")
    string(REGEX REPLACE "/.*" "" to_folder "${header}")
    if(from MATCHES "^packages/")
      list(APPEND faults "${source}: app/packages includes lib/${header}")
      continue()
    endif()
    if(to_folder STREQUAL from_folder)
      continue()
    endif()
    list(FIND ALLOWED "${from_folder} ${header}" allowed)
    if(NOT allowed EQUAL -1)
      list(APPEND used_allowed "${from_folder} ${header}")
      continue()
    endif()
    list(FIND BASE_FOLDERS ${to_folder} to_base)
    list(FIND BASE_FOLDERS ${from_folder} from_base)
    list(FIND TOP_FOLDERS ${to_folder} to_top)
    list(FIND TOP_FOLDERS ${from_folder} from_top)
    if(NOT to_base EQUAL -1)
      continue() # everything may use core and models; they use each other
    endif()
    if(NOT from_top EQUAL -1 AND (to_top EQUAL -1 OR to_top LESS from_top))
      continue() # the top names every feature and the top folders below it
    endif()
    if(NOT from_base EQUAL -1)
      list(APPEND faults "${source}: ${from_folder} is below every feature but includes lib/${header}")
    elseif(NOT to_top EQUAL -1)
      list(APPEND faults "${source}: lib/${header} is above ${from_folder}")
    else()
      list(APPEND faults "${source}: ${from_folder} uses the feature ${to_folder} (lib/${header}) through no listed use")
    endif()
  endforeach()
endforeach()

# A listed use that nothing makes any more is stale: drop it from the list.
foreach(entry IN LISTS ALLOWED)
  list(FIND used_allowed "${entry}" found)
  if(found EQUAL -1)
    list(APPEND faults "listed use not made any more: ${entry}")
  endif()
endforeach()

# The back end's folders, from the bottom up: each may include the files at the top of
# backend/ and the folders before it. The sample data gives its rows to whoever loads
# them, so the dictionary reads it and it reads nothing of the dictionary.
set(BACKEND_FOLDERS accounts documents storage seed dictionary messaging functions)
file(GLOB_RECURSE backend_sources RELATIVE ${SOURCE_DIR}/backend
  ${SOURCE_DIR}/backend/*.h ${SOURCE_DIR}/backend/*.cpp)
foreach(source IN LISTS backend_sources)
  file(STRINGS ${SOURCE_DIR}/backend/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"(backend|plugins|host|app|lib|packages)/")
  if(source MATCHES "/")
    string(REGEX REPLACE "/.*" "" from_folder "${source}")
  else()
    set(from_folder "")
  endif()
  list(FIND BACKEND_FOLDERS "${from_folder}" from_place)
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
    if(NOT header MATCHES "^backend/")
      list(APPEND faults "backend/${source}: the back end includes ${header}, which lies above it")
      continue()
    endif()
    string(REGEX REPLACE "^backend/" "" inside "${header}")
    if(NOT inside MATCHES "/")
      continue() # the files at the top of backend/ serve every folder
    endif()
    string(REGEX REPLACE "/.*" "" to_folder "${inside}")
    if(to_folder STREQUAL from_folder)
      continue()
    endif()
    list(FIND BACKEND_FOLDERS "${to_folder}" to_place)
    if(from_place EQUAL -1 AND NOT from_folder STREQUAL "")
      list(APPEND faults "backend/${source}: the folder ${from_folder} has no place in BACKEND_FOLDERS")
    elseif(to_place EQUAL -1)
      list(APPEND faults "backend/${source}: the folder ${to_folder} has no place in BACKEND_FOLDERS")
    elseif(from_folder STREQUAL "" OR NOT to_place LESS from_place)
      list(APPEND faults "backend/${source}: ${header} is not below backend/${from_folder}")
    endif()
  endforeach()
endforeach()

# The engine is the bottom of everything.
file(GLOB_RECURSE engine_sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/engine/*.h ${SOURCE_DIR}/engine/*.cpp)
foreach(source IN LISTS engine_sources)
  file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"(backend|plugins|host|app|lib|packages)/")
  foreach(line IN LISTS includes)
    list(APPEND faults "${source}: the engine includes what lies above it (${line})")
  endforeach()
endforeach()

# App reaches the back end only through channels, but for its embedded dictionary
# transport (the row tables it reads) and the document ids both sides check alike.
set(APP_BACKEND_ALLOWED
  "packages/supabase/local_transport.h backend/dictionary/dictionary_service.h"
  "packages/supabase/supabase_client.h backend/dictionary/row_set.h"
  "packages/supabase/supabase_client.h backend/dictionary/table_query.h"
  "lib/models/row_values.h backend/dictionary/row_set.h"
  "packages/cloud_firestore/cloud_firestore.cpp backend/documents/document_id.h"
)
foreach(source IN LISTS sources)
  file(STRINGS ${SOURCE_DIR}/app/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"(backend|host)/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
    list(FIND APP_BACKEND_ALLOWED "${source} ${header}" allowed)
    if(allowed EQUAL -1)
      list(APPEND faults "app/${source}: App includes ${header} through no listed use")
    else()
      list(APPEND used_allowed "${source} ${header}")
    endif()
  endforeach()
endforeach()
foreach(entry IN LISTS APP_BACKEND_ALLOWED)
  list(FIND used_allowed "${entry}" found)
  if(found EQUAL -1)
    list(APPEND faults "listed use not made any more: ${entry}")
  endif()
endforeach()

if(faults)
  list(LENGTH faults count)
  string(REPLACE ";" "\n  " text "${faults}")
  message(FATAL_ERROR "${count} include(s) across the layers:\n  ${text}")
endif()
message(STATUS "layers hold: ${SOURCE_DIR}")
