# Command-line behaviour of the program and the content tool: exit codes and messages.
set(GW_TOOL $<TARGET_FILE:gloamwick-tool>)
set(GW_SAMPLES ${CMAKE_CURRENT_SOURCE_DIR}/data/xml)

add_test(NAME tool.help COMMAND ${GW_TOOL} --help)
set_tests_properties(tool.help PROPERTIES PASS_REGULAR_EXPRESSION "xml +check documents")

add_test(NAME tool.xml.check.good COMMAND ${GW_TOOL} xml check ${GW_SAMPLES}/Good.xml)

add_test(NAME tool.xml.check.broken COMMAND ${GW_TOOL} xml check ${GW_SAMPLES}/Good.xml ${GW_SAMPLES}/Broken.xml)
set_tests_properties(tool.xml.check.broken PROPERTIES WILL_FAIL TRUE)
add_test(NAME tool.xml.check.broken.message COMMAND ${GW_TOOL} xml check ${GW_SAMPLES}/Broken.xml)
set_tests_properties(tool.xml.check.broken.message PROPERTIES
  PASS_REGULAR_EXPRESSION "Broken.xml: Start-end tags mismatch at line 3, column")

add_test(NAME tool.xml.format COMMAND ${GW_TOOL} xml format ${GW_SAMPLES}/Good.xml)
set_tests_properties(tool.xml.format PROPERTIES
  PASS_REGULAR_EXPRESSION "<Window Name=\"Main\" Visible=\"True\">\r\n  <Button Caption=\"Yes &amp; no\"/>")

add_test(NAME tool.unknown.command COMMAND ${GW_TOOL} frobnicate)
set_tests_properties(tool.unknown.command PROPERTIES WILL_FAIL TRUE)


# The archive command: messages, round trips at every level, archives from the independent writer
# (fixtures/make_sfs.py) and damaged archives (fixtures/sfs_tool_test.py has the details).
add_test(NAME tool.sfs.help COMMAND ${GW_TOOL} sfs --help)
set_tests_properties(tool.sfs.help PROPERTIES PASS_REGULAR_EXPRESSION "gloamwick-tool sfs pack DIR ARCHIVE")
add_test(NAME tool.sfs.verify.missing COMMAND ${GW_TOOL} sfs verify missing.sfs)
set_tests_properties(tool.sfs.verify.missing PROPERTIES
  PASS_REGULAR_EXPRESSION "^gloamwick-tool sfs: missing.sfs: File 'missing.sfs' not found\n$")
add_test(NAME tool.sfs.checks
  COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/sfs_tool_test.py ${GW_TOOL}
          ${CMAKE_CURRENT_BINARY_DIR}/sfs-tool-checks)
set_tests_properties(tool.sfs.checks PROPERTIES PASS_REGULAR_EXPRESSION "sfs tool checks passed" TIMEOUT 600)
