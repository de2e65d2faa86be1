# Command-line behaviour of the game program: exit codes and messages.
add_test(NAME game.version COMMAND $<TARGET_FILE:gloamwick> --data ${CMAKE_SOURCE_DIR}/demo/data --version)
set_tests_properties(game.version PROPERTIES PASS_REGULAR_EXPRESSION "^Gloamwick - Tarrow Affair [0-9.]+")
add_test(NAME game.missing.data COMMAND $<TARGET_FILE:gloamwick> --data ${CMAKE_CURRENT_BINARY_DIR}/nowhere)
set_tests_properties(game.missing.data PROPERTIES PASS_REGULAR_EXPRESSION "VersionInfo.xml not found")
