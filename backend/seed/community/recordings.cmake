# Short spoken recordings of the seed poems, made at build time with espeak-ng (its own
# WAV output, which the audio player plays as it is) into the assets beside the program:
# assets/seed/poems/<poem id>.wav. The seed uploads them to the storage of a new data
# directory. Without espeak-ng the build goes on and the seed poems have no recording.
#
# One entry per poem of community_seed.cpp: its id and the line that is read (its first).
set(LUMIVAR_SEED_POEM_LINES
  "seedPoemLovzar=Йовхарш хьаьвзина ловзарехь,"
  "seedPoemLam=Лаьмнаш, лаьмнаш, сан дегӀан хьоме,"
  "seedPoemWaiting=Гуьйре еана, гIаш а дожуш.")
set(LUMIVAR_SEED_RECORDINGS_DIR ${LUMIVAR_OUT_DIR}/assets/seed/poems)

find_program(ESPEAK_NG_PROGRAM espeak-ng)
set(_seed_recordings)
if(ESPEAK_NG_PROGRAM)
  set(LUMIVAR_SEED_RECORDINGS_MADE 1)
  set(_seed_texts ${CMAKE_BINARY_DIR}/seed_recordings)
  foreach(_entry IN LISTS LUMIVAR_SEED_POEM_LINES)
    string(FIND "${_entry}" "=" _at)
    string(SUBSTRING "${_entry}" 0 ${_at} _id)
    math(EXPR _at "${_at} + 1")
    string(SUBSTRING "${_entry}" ${_at} -1 _line)
    # The text goes through a file: no shell or argument parsing ever sees it.
    file(CONFIGURE OUTPUT ${_seed_texts}/${_id}.txt CONTENT "${_line}\n")
    set(_wav ${LUMIVAR_SEED_RECORDINGS_DIR}/${_id}.wav)
    add_custom_command(OUTPUT ${_wav}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${LUMIVAR_SEED_RECORDINGS_DIR}
      COMMAND ${ESPEAK_NG_PROGRAM} -v ru -s 130 -w ${_wav} -f ${_seed_texts}/${_id}.txt
      DEPENDS ${_seed_texts}/${_id}.txt
      COMMENT "Recording seed poem ${_id}"
      VERBATIM)
    list(APPEND _seed_recordings ${_wav})
  endforeach()
else()
  set(LUMIVAR_SEED_RECORDINGS_MADE 0)
  message(STATUS "espeak-ng not found: the seed poems get no recordings")
endif()
add_custom_target(seed_recordings ALL DEPENDS ${_seed_recordings})
