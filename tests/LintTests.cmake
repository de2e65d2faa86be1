# gloamwick-tool lint: the demo data lints clean, as a folder and as the archive the demo build
# packs; planted faults of every kind are each reported at their file and line.
add_test(NAME tool.lint.demo COMMAND ${GW_TOOL} lint ${GW_DEMO_DATA}/Resources)
add_test(NAME tool.lint.demo.archive COMMAND ${GW_TOOL} lint ${GW_DEMO_DATA}/Resources.sfs)
# DIR may also be the data folder that holds Resources.
add_test(NAME tool.lint.demo.datadir COMMAND ${GW_TOOL} lint ${GW_DEMO_DATA})
add_test(NAME tool.lint.faults
  COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/lint/PlantFaults.py ${GW_TOOL}
    ${GW_DEMO_DATA}/Resources ${CMAKE_CURRENT_BINARY_DIR}/lint-faults)
set_tests_properties(tool.lint.faults PROPERTIES PASS_REGULAR_EXPRESSION "PASS: lint found")
# Without DIR, or with an unknown option: a usage error (exit code 2).
add_test(NAME tool.lint.usage COMMAND sh -c "'${GW_TOOL}' lint; test $? -eq 2 && '${GW_TOOL}' lint --fast x; test $? -eq 2")
add_test(NAME tool.lint.missing COMMAND ${GW_TOOL} lint ${CMAKE_CURRENT_BINARY_DIR}/no-such-data)
set_tests_properties(tool.lint.missing PROPERTIES
  PASS_REGULAR_EXPRESSION "^gloamwick-tool lint: .*no-such-data: no such folder or archive\n$")
add_test(NAME tool.help.lint COMMAND ${GW_TOOL} lint --help)
set_tests_properties(tool.help.lint PROPERTIES PASS_REGULAR_EXPRESSION "^Usage: gloamwick-tool lint DIR\n")
