# Command-line behaviour of the game program: exit codes, messages and what a run leaves behind.
# Every run that starts the game uses --strict, so that a fault in the data fails the test; the
# runs use the demo data as the build makes it (pictures and fonts included).
set(GW_GAME $<TARGET_FILE:gloamwick>)
set(GW_GAME_DATA ${GW_DEMO_DATA})
set(GW_GAME_HOME "GLOAMWICK_DATA_HOME=${CMAKE_CURRENT_BINARY_DIR}/data-home")

add_test(NAME game.help COMMAND ${GW_GAME} --help)
set_tests_properties(game.help PROPERTIES PASS_REGULAR_EXPRESSION "--headless.*--frames N.*-nosound")

add_test(NAME game.version COMMAND ${GW_GAME} --data ${CMAKE_SOURCE_DIR}/demo/data --version)
set_tests_properties(game.version PROPERTIES PASS_REGULAR_EXPRESSION "^Gloamwick - Tarrow Affair 1\\.0\\.0\n$")

add_test(NAME game.missing.data COMMAND ${GW_GAME} --data ${CMAKE_CURRENT_BINARY_DIR}/nowhere --headless --strict)
set_tests_properties(game.missing.data PROPERTIES ENVIRONMENT "${GW_GAME_HOME}"
  PASS_REGULAR_EXPRESSION "Hidden Object: File .*/nowhere/VersionInfo.xml not found")
add_test(NAME game.missing.data.fails
  COMMAND ${GW_GAME} --data ${CMAKE_CURRENT_BINARY_DIR}/nowhere --headless --strict)
set_tests_properties(game.missing.data.fails PROPERTIES ENVIRONMENT "${GW_GAME_HOME}" WILL_FAIL TRUE)

foreach(Case frames second-instance broken-version usage data-search data-errors)
  add_test(NAME game.${Case}
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/game/GameCommandLineTest.sh ${GW_GAME} ${GW_GAME_DATA} ${Case})
  set_tests_properties(game.${Case} PROPERTIES PASS_REGULAR_EXPRESSION "PASS: ${Case}" TIMEOUT 60)
endforeach()

add_test(NAME game.archive-or-folder
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/game/ArchiveOrFolderTest.sh ${GW_GAME} ${GW_DEMO_DATA})
set_tests_properties(game.archive-or-folder PROPERTIES PASS_REGULAR_EXPRESSION "PASS: archive-or-folder" TIMEOUT 60)

add_test(NAME game.title-music
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/game/TitleMusicTest.sh ${GW_GAME} ${GW_DEMO_DATA})
set_tests_properties(game.title-music PROPERTIES PASS_REGULAR_EXPRESSION "PASS: title-music" TIMEOUT 60)

# End-to-end: stored recordings of the demo game (tests/e2e/NAME.rec, written from NAME.script by
# `gloamwick-tool rec make`) replay headless to their end and finish on the expected frame
# (NAME.png); a run recorded with "-r" replays byte for byte at any speed; damaged recordings end
# with a message.
set(GW_E2E ${CMAKE_CURRENT_SOURCE_DIR}/e2e)
file(GLOB GW_E2E_RECORDINGS CONFIGURE_DEPENDS ${GW_E2E}/*.rec)
foreach(Recording ${GW_E2E_RECORDINGS})
  get_filename_component(Name ${Recording} NAME_WE)
  add_test(NAME e2e.replay.${Name}
    COMMAND bash ${GW_E2E}/ReplayTest.sh ${GW_GAME} $<TARGET_FILE:gloamwick-tool> ${GW_DEMO_DATA}
      ${GW_E2E} ${Name})
  set_tests_properties(e2e.replay.${Name} PROPERTIES PASS_REGULAR_EXPRESSION "PASS: replay ${Name}" TIMEOUT 150)
endforeach()
# The play-throughs of the whole chapter run a few minutes each on a software renderer.
foreach(Name PlayTheChapter HintsAndWrongClicks)
  if(TEST e2e.replay.${Name})
    set_tests_properties(e2e.replay.${Name} PROPERTIES ENVIRONMENT GW_REPLAY_TIMEOUT=1200 TIMEOUT 1300)
  endif()
endforeach()
# Two sessions of one player (tests/e2e/NAME/First.* and Second.*): restart makes a new profile
# with its options, plays into the hallway and is continued after a restart; quit-halfway quits
# the chapter half-way and finishes it after a restart.
foreach(Name restart quit-halfway)
  add_test(NAME e2e.${Name}
    COMMAND bash ${GW_E2E}/RestartTest.sh ${GW_GAME} $<TARGET_FILE:gloamwick-tool> ${GW_DEMO_DATA} ${GW_E2E} ${Name})
  set_tests_properties(e2e.${Name} PROPERTIES PASS_REGULAR_EXPRESSION "PASS: restart ${Name}"
    ENVIRONMENT GW_REPLAY_TIMEOUT=1200 TIMEOUT 1300)
endforeach()
add_test(NAME e2e.record-replay
  COMMAND bash ${GW_E2E}/RecordReplayTest.sh ${GW_GAME} ${GW_DEMO_DATA})
set_tests_properties(e2e.record-replay PROPERTIES PASS_REGULAR_EXPRESSION "PASS: record-replay" TIMEOUT 200)
add_test(NAME e2e.damaged-recordings
  COMMAND bash ${GW_E2E}/DamagedRecordingTest.sh ${GW_GAME} ${GW_DEMO_DATA} ${GW_E2E}/Greeting.rec)
set_tests_properties(e2e.damaged-recordings PROPERTIES PASS_REGULAR_EXPRESSION "PASS: damaged-recordings"
  TIMEOUT 200)
# The stored recordings are what their scripts make: a changed script needs a new recording.
# (Recordings played by hand have no script.)
foreach(Recording ${GW_E2E_RECORDINGS})
  get_filename_component(Name ${Recording} NAME_WE)
  if(NOT EXISTS ${GW_E2E}/${Name}.script)
    continue()
  endif()
  add_test(NAME e2e.script.${Name} COMMAND sh -c "'$<TARGET_FILE:gloamwick-tool>' rec make '${GW_E2E}/${Name}.script' \
    --out '${CMAKE_CURRENT_BINARY_DIR}/e2e-${Name}.rec' && cmp '${CMAKE_CURRENT_BINARY_DIR}/e2e-${Name}.rec' '${Recording}'")
endforeach()

# The demo's object art (tests/game/DemoObjectArtTest.cpp) is checked as the demo's archive holds
# it, against the drawings it was made from.
target_compile_definitions(gw_game_tests PRIVATE GW_DEMO_DATA_DIR="${GW_DEMO_DATA}"
  GW_DEMO_SVG_DIR="${CMAKE_SOURCE_DIR}/demo/art/svg")

# Profiles the game writes read with an independent reader of the archive format.
add_test(NAME game.profile-reader
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/game/ProfileReaderTest.sh ${GW_GAME} ${GW_DEMO_DATA}
    ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/profile)
set_tests_properties(game.profile-reader PROPERTIES PASS_REGULAR_EXPRESSION "PASS: profile-reader" TIMEOUT 60)
