# Command-line behaviour of the game program: exit codes, messages and what a run leaves behind.
set(GW_GAME $<TARGET_FILE:gloamwick>)
set(GW_GAME_DATA ${CMAKE_SOURCE_DIR}/demo/data)
set(GW_GAME_HOME "GLOAMWICK_DATA_HOME=${CMAKE_CURRENT_BINARY_DIR}/data-home")

add_test(NAME game.help COMMAND ${GW_GAME} --help)
set_tests_properties(game.help PROPERTIES PASS_REGULAR_EXPRESSION "--headless.*--frames N.*-nosound")

add_test(NAME game.version COMMAND ${GW_GAME} --data ${GW_GAME_DATA} --version)
set_tests_properties(game.version PROPERTIES PASS_REGULAR_EXPRESSION "^Gloamwick - Tarrow Affair 1\\.0\\.0\n$")

add_test(NAME game.missing.data COMMAND ${GW_GAME} --data ${CMAKE_CURRENT_BINARY_DIR}/nowhere --headless)
set_tests_properties(game.missing.data PROPERTIES ENVIRONMENT "${GW_GAME_HOME}"
  PASS_REGULAR_EXPRESSION "Hidden Object: File .*/nowhere/VersionInfo.xml not found")
add_test(NAME game.missing.data.fails COMMAND ${GW_GAME} --data ${CMAKE_CURRENT_BINARY_DIR}/nowhere --headless)
set_tests_properties(game.missing.data.fails PROPERTIES ENVIRONMENT "${GW_GAME_HOME}" WILL_FAIL TRUE)

add_test(NAME game.unknown.option COMMAND ${GW_GAME} --fullscreen)
set_tests_properties(game.unknown.option PROPERTIES WILL_FAIL TRUE)

foreach(Case frames second-instance broken-version)
  add_test(NAME game.${Case}
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/game/GameCommandLineTest.sh ${GW_GAME} ${GW_GAME_DATA} ${Case})
  set_tests_properties(game.${Case} PROPERTIES PASS_REGULAR_EXPRESSION "PASS: ${Case}" TIMEOUT 60)
endforeach()

if(GW_DEMO)
  add_test(NAME game.archive-or-folder
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/game/ArchiveOrFolderTest.sh ${GW_GAME} ${CMAKE_BINARY_DIR}/demo-data)
  set_tests_properties(game.archive-or-folder PROPERTIES PASS_REGULAR_EXPRESSION "PASS: archive-or-folder" TIMEOUT 60)
endif()

if(GW_DEMO)
  add_test(NAME game.title-music
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/game/TitleMusicTest.sh ${GW_GAME} ${CMAKE_BINARY_DIR}/demo-data)
  set_tests_properties(game.title-music PROPERTIES PASS_REGULAR_EXPRESSION "PASS: title-music" TIMEOUT 60)
endif()
