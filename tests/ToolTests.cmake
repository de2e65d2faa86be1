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
set_tests_properties(tool.unknown.command PROPERTIES
  PASS_REGULAR_EXPRESSION "^gloamwick-tool: unknown command \"frobnicate\" \\(see --help\\)\n$")
# --help after a subcommand answers the command's help too.
foreach(Command "xml format" "image convert" "sound" "font bake" "render" "rec make")
  string(REPLACE " " ";" Arguments "${Command}")
  list(GET Arguments 0 Name)
  add_test(NAME tool.help.${Name} COMMAND ${GW_TOOL} ${Arguments} --help)
  set_tests_properties(tool.help.${Name} PROPERTIES PASS_REGULAR_EXPRESSION "^Usage: gloamwick-tool ${Name} ")
endforeach()
add_test(NAME tool.version COMMAND ${GW_TOOL} --version)
set_tests_properties(tool.version PROPERTIES
  PASS_REGULAR_EXPRESSION "^gloamwick-tool ${PROJECT_VERSION}\n$")

# xml format keeps comments: before the document element, between elements (before the element
# they preceded, after the engine's grouping of elements by name) and inside an element with text
# (moved before it).
set(GW_XML_OUT ${CMAKE_CURRENT_BINARY_DIR}/xml-tool)
add_test(NAME tool.xml.format.comments COMMAND sh -c "mkdir -p '${GW_XML_OUT}' \
  && '${GW_TOOL}' xml format '${CMAKE_CURRENT_SOURCE_DIR}/fixtures/xml/Comments.xml' --out '${GW_XML_OUT}/c.xml' \
  && '${GW_TOOL}' xml check '${GW_XML_OUT}/c.xml' && tr -d '\\r' < '${GW_XML_OUT}/c.xml'")
set_tests_properties(tool.xml.format.comments PROPERTIES PASS_REGULAR_EXPRESSION
  "^<\\?xml version=\"1.0\" encoding=\"UTF-8\"\\?>\n<!-- top -->\n<W>\n  <A N=\"1\"/>\n  <A N=\"2\"/>\n  <!-- before B -->\n  <B/>\n  <!-- in text -->\n  <T>text</T>\n</W>\n<!-- end -->\n$")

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


# Pictures: the PNG conformance images in fixtures/pngsuite feed the decoding tests of
# gw_core_tests and the image command's tests.
set(GW_IMAGE_OUT ${CMAKE_CURRENT_BINARY_DIR}/image-tool)
file(MAKE_DIRECTORY ${GW_IMAGE_OUT})
add_test(NAME tool.image.help COMMAND ${GW_TOOL} image --help)
set_tests_properties(tool.image.help PROPERTIES PASS_REGULAR_EXPRESSION "gloamwick-tool image convert IN OUT")
add_test(NAME tool.image.missing COMMAND ${GW_TOOL} image info missing.png)
set_tests_properties(tool.image.missing PROPERTIES
  PASS_REGULAR_EXPRESSION "^gloamwick-tool image: Cannot open file \"missing.png\"[^\n]*\n$")
add_test(NAME tool.image.bad.extension COMMAND ${GW_TOOL} image convert missing.png ${GW_IMAGE_OUT}/out.bmp)
set_tests_properties(tool.image.bad.extension PROPERTIES
  PASS_REGULAR_EXPRESSION "^gloamwick-tool image: [^\n]*out.bmp: cannot write this format[^\n]*\n$")
# Alpha PNG -> .spr -> PNG -> JPEG, each step read back by info.
add_test(NAME tool.image.convert.spr
  COMMAND ${GW_TOOL} image convert ${GW_PNGSUITE}/png/basn6a08.png ${GW_IMAGE_OUT}/basn6a08.spr)
add_test(NAME tool.image.info.spr COMMAND ${GW_TOOL} image info ${GW_IMAGE_OUT}/basn6a08.spr)
set_tests_properties(tool.image.info.spr PROPERTIES DEPENDS tool.image.convert.spr
  PASS_REGULAR_EXPRESSION "basn6a08.spr: 32 x 32, SPR, transparent\n$")
add_test(NAME tool.image.convert.png
  COMMAND ${GW_TOOL} image convert ${GW_IMAGE_OUT}/basn6a08.spr ${GW_IMAGE_OUT}/basn6a08.png)
set_tests_properties(tool.image.convert.png PROPERTIES DEPENDS tool.image.convert.spr)
add_test(NAME tool.image.info.png COMMAND ${GW_TOOL} image info ${GW_IMAGE_OUT}/basn6a08.png)
set_tests_properties(tool.image.info.png PROPERTIES DEPENDS tool.image.convert.png
  PASS_REGULAR_EXPRESSION "basn6a08.png: 32 x 32, PNG, transparent\n$")
add_test(NAME tool.image.convert.jpg
  COMMAND ${GW_TOOL} image convert ${GW_PNGSUITE}/png/basn2c08.png ${GW_IMAGE_OUT}/basn2c08.jpg --quality 100)
add_test(NAME tool.image.info.jpg COMMAND ${GW_TOOL} image info ${GW_IMAGE_OUT}/basn2c08.jpg)
set_tests_properties(tool.image.info.jpg PROPERTIES DEPENDS tool.image.convert.jpg
  PASS_REGULAR_EXPRESSION "basn2c08.jpg: 32 x 32, JPEG, opaque\n$")
# compare: a picture equals itself and its lossless copy; a JPEG copy differs a little, within
# a tolerance; pictures of different sizes differ.
add_test(NAME tool.image.compare.same
  COMMAND ${GW_TOOL} image compare ${GW_PNGSUITE}/png/basn6a08.png ${GW_IMAGE_OUT}/basn6a08.png)
set_tests_properties(tool.image.compare.same PROPERTIES DEPENDS tool.image.convert.png)
add_test(NAME tool.image.compare.jpeg.exact
  COMMAND ${GW_TOOL} image compare ${GW_PNGSUITE}/png/basn2c08.png ${GW_IMAGE_OUT}/basn2c08.jpg)
set_tests_properties(tool.image.compare.jpeg.exact PROPERTIES DEPENDS tool.image.convert.jpg
  PASS_REGULAR_EXPRESSION "basn2c08.jpg: [1-9][0-9]* pixels differ by more than 0 ")
add_test(NAME tool.image.compare.jpeg.tolerant
  COMMAND ${GW_TOOL} image compare ${GW_PNGSUITE}/png/basn2c08.png ${GW_IMAGE_OUT}/basn2c08.jpg
    --tolerance 40)
set_tests_properties(tool.image.compare.jpeg.tolerant PROPERTIES DEPENDS tool.image.convert.jpg)
add_test(NAME tool.image.compare.size
  COMMAND ${GW_TOOL} image compare ${GW_PNGSUITE}/png/basn6a08.png ${GW_PNGSUITE}/png/s01n3p01.png)
set_tests_properties(tool.image.compare.size PROPERTIES PASS_REGULAR_EXPRESSION "is 32 x 32, [^\n]* is 1 x 1")
# Every broken conformance file: exit code 1, and one line naming the file. Listed by name, so
# that a missing file fails its tests instead of taking them away.
foreach(Name xc1n0g08 xc9n2c08 xcrn0g04 xcsn0g01 xd0n2c08 xd3n2c08 xd9n2c08 xdtn0g01 xhdn0g08 xlfn0g04
             xs1n0g01 xs2n0g01 xs4n0g01 xs7n0g01)
  set(Broken ${GW_PNGSUITE}/png/${Name}.png)
  add_test(NAME tool.image.refuse.${Name} COMMAND sh -c "test -f '${Broken}' || exit 9 \
    ; '${GW_TOOL}' image convert '${Broken}' '${GW_IMAGE_OUT}/${Name}.png'; echo exit=$?")
  set_tests_properties(tool.image.refuse.${Name} PROPERTIES PASS_REGULAR_EXPRESSION "\nexit=1\n$")
  add_test(NAME tool.image.refuse.${Name}.message COMMAND ${GW_TOOL} image info ${Broken})
  set_tests_properties(tool.image.refuse.${Name}.message PROPERTIES
    PASS_REGULAR_EXPRESSION "^gloamwick-tool image: [^\n]*${Name}.png: [^\n]+\n$")
endforeach()

# The sound command: a sox tone rendered at its length, level and frequency (the tool's own output
# read back by sox), a module rendered non-silent, and one-line errors for bad input.
set(GW_SOUND_SEEDS ${CMAKE_CURRENT_SOURCE_DIR}/../fuzz/corpus/FuzzSound)
set(GW_SOUND_OUT ${CMAKE_CURRENT_BINARY_DIR}/sound-tool)
add_test(NAME tool.sound.tone COMMAND sh -c "mkdir -p '${GW_SOUND_OUT}' && cd '${GW_SOUND_OUT}' \
  && sox -n -r 22050 -c 1 tone.wav synth 1.5 sine 440 vol 0.5 \
  && '${GW_TOOL}' sound tone.wav --out out.wav --volume 50 --pan -100 \
  && sox --i -D out.wav && sox out.wav -n remix 1 stat 2>&1 | grep -E 'RMS +amp|Rough' \
  && sox out.wav -n remix 2 stat 2>&1 | grep -E 'RMS +amp'")
set_tests_properties(tool.sound.tone PROPERTIES PASS_REGULAR_EXPRESSION
  "^1\\.500000\nRMS +amplitude: +0\\.17[67][0-9]*\nRough +frequency: +4(39|40|41)\nRMS +amplitude: +0\\.000000\n$")
add_test(NAME tool.sound.module COMMAND sh -c "mkdir -p '${GW_SOUND_OUT}' \
  && '${GW_TOOL}' sound '${GW_SOUND_SEEDS}/tiny.mod' --out '${GW_SOUND_OUT}/module.wav' --seconds 2 \
  && sox --i -D '${GW_SOUND_OUT}/module.wav' && sox '${GW_SOUND_OUT}/module.wav' -n stat 2>&1 | grep -E 'RMS +amp'")
set_tests_properties(tool.sound.module PROPERTIES PASS_REGULAR_EXPRESSION
  "^2\\.000000\nRMS +amplitude: +0\\.[0-9]*[1-9]")
add_test(NAME tool.sound.damaged COMMAND ${GW_TOOL} sound ${CMAKE_CURRENT_SOURCE_DIR}/ToolTests.cmake --out x.wav)
set_tests_properties(tool.sound.damaged PROPERTIES
  PASS_REGULAR_EXPRESSION "^gloamwick-tool sound: [^\n]*ToolTests.cmake: Bass error #41: BASS_ERROR_FILEFORM\n$")
add_test(NAME tool.sound.badoption COMMAND ${GW_TOOL} sound ${GW_SOUND_SEEDS}/tone.wav --out x.wav --pan 300)
set_tests_properties(tool.sound.badoption PROPERTIES WILL_FAIL TRUE)

# The render command draws a picture 1:1 exactly as it is: the frame written equals the source
# picture written by the image command, byte for byte (both go through the same PNG writer).
set(GW_RENDER_OUT ${CMAKE_CURRENT_BINARY_DIR}/render-tool)
add_test(NAME tool.render.picture-1to1 COMMAND sh -c "rm -rf '${GW_RENDER_OUT}' && mkdir -p '${GW_RENDER_OUT}/data/Resources/gfx/Pics' \
  && cd '${GW_RENDER_OUT}' \
  && '${GW_TOOL}' image convert '${GW_PNGSUITE}/png/basn2c08.png' data/Resources/gfx/Pics/Stripes.png \
  && '${GW_TOOL}' image convert '${GW_PNGSUITE}/png/basn2c08.png' expected.png \
  && '${GW_TOOL}' render 'Pics\\Stripes.png' --data data --out frame.png \
  && cmp expected.png frame.png && echo SAME")
set_tests_properties(tool.render.picture-1to1 PROPERTIES PASS_REGULAR_EXPRESSION "SAME")
add_test(NAME tool.render.missing COMMAND sh -c "mkdir -p '${GW_RENDER_OUT}/empty/Resources' \
  && '${GW_TOOL}' render 'Pics\\None.png' --data '${GW_RENDER_OUT}/empty' --out '${GW_RENDER_OUT}/none.png'")
set_tests_properties(tool.render.missing PROPERTIES
  PASS_REGULAR_EXPRESSION "^gloamwick-tool render: [^\n]*Pics.None.png[^\n]*\n$" DEPENDS tool.render.picture-1to1)
add_test(NAME tool.render.badsize COMMAND ${GW_TOOL} render x.png --data . --out x.png --size 0x5)
set_tests_properties(tool.render.badsize PROPERTIES WILL_FAIL TRUE)

# The font command. gw_core_tests (FontBakeTest.cpp) bakes DejaVu fonts with the tool and reads
# them back through TGFont and TGBitmap; here the command line: a bake, its document accepted by
# the XML checker, and one-line errors with a non-zero exit for bad input.
set(GW_DEJAVU_DIR /usr/share/fonts/truetype/dejavu)
target_compile_definitions(gw_core_tests PRIVATE GW_TOOL_PATH="$<TARGET_FILE:gloamwick-tool>"
  GW_DEJAVU_DIR="${GW_DEJAVU_DIR}")
add_dependencies(gw_core_tests gloamwick-tool)
set(GW_FONT_OUT ${CMAKE_CURRENT_BINARY_DIR}/font-tool)
add_test(NAME tool.font.help COMMAND ${GW_TOOL} font --help)
set_tests_properties(tool.font.help PROPERTIES
  PASS_REGULAR_EXPRESSION "gloamwick-tool font bake FONT --size PX --out FILE.fnt")
add_test(NAME tool.font.bake COMMAND sh -c "rm -rf '${GW_FONT_OUT}' && mkdir -p '${GW_FONT_OUT}' && cd '${GW_FONT_OUT}' \
  && '${GW_TOOL}' font bake '${GW_DEJAVU_DIR}/DejaVuSans.ttf' --size 11 --out 'Resources\\fnt\\Small.fnt' \
  && '${GW_TOOL}' xml check Resources/fnt/Small.fnt && '${GW_TOOL}' image info Resources/gfx/Fonts/Small.png")
set_tests_properties(tool.font.bake PROPERTIES PASS_REGULAR_EXPRESSION
  "^Resources/fnt/Small.fnt: 2[0-9][0-9] characters, [1-9][0-9]+ kerning pairs, line 1[3-5] px, page Resources/gfx/Fonts/Small.png \\(256 x [0-9]+\\) as Fonts\\\\Small.png\nResources/gfx/Fonts/Small.png: 256 x [0-9]+, PNG, transparent\n$")
# A page written elsewhere under a URL of the author's choosing.
add_test(NAME tool.font.bake.page COMMAND sh -c "mkdir -p '${GW_FONT_OUT}-page' && cd '${GW_FONT_OUT}-page' \
  && '${GW_TOOL}' font bake '${GW_DEJAVU_DIR}/DejaVuSerif.ttf' --size 9 --out Doc.fnt --page pages/Doc.png \
     --page-url Fonts/Serif//Doc.png && grep -c 'SpriteURL=\"Fonts.Serif.Doc.png\"' Doc.fnt")
set_tests_properties(tool.font.bake.page PROPERTIES PASS_REGULAR_EXPRESSION
  "^Doc.fnt: [^\n]* page pages/Doc.png \\([0-9]+ x [0-9]+\\) as Fonts\\\\Serif\\\\Doc.png\n1\n$")
# Bad input: NAME, the arguments after "font bake", the one line expected on stderr and the exit code.
set(GW_FONT_ERRORS
  "missing|missing.ttf --size 12 --out x.fnt|[^\n]*\"missing.ttf\"[^\n]*|1"
  "not-a-font|'${CMAKE_CURRENT_SOURCE_DIR}/ToolTests.cmake' --size 12 --out x.fnt|[^\n]*ToolTests.cmake: not a font file FreeType can read|1"
  "size-0|'${GW_DEJAVU_DIR}/DejaVuSans.ttf' --size 0 --out x.fnt|--size takes a whole number from 1 to 512, not \"0\" \\(see [^\n]*\\)|2"
  "size-word|'${GW_DEJAVU_DIR}/DejaVuSans.ttf' --size big --out x.fnt|--size takes a whole number from 1 to 512, not \"big\"[^\n]*|2"
  "no-out|'${GW_DEJAVU_DIR}/DejaVuSans.ttf' --size 12|FONT, --size and --out are needed[^\n]*|2"
  "out-not-fnt|'${GW_DEJAVU_DIR}/DejaVuSans.ttf' --size 12 --out x.png|--out names a .fnt document, not \"x.png\"[^\n]*|2"
  "bad-shadow|'${GW_DEJAVU_DIR}/DejaVuSans.ttf' --size 12 --out x.fnt --shadow 3|--shadow takes DX,DY, not \"3\"[^\n]*|2"
  "bad-color|'${GW_DEJAVU_DIR}/DejaVuSans.ttf' --size 12 --out x.fnt --color red|--color takes AARRGGBB, not \"red\"[^\n]*|2"
  "missing-chars|'${GW_DEJAVU_DIR}/DejaVuSans.ttf' --size 12 --out x.fnt --chars none.txt|[^\n]*none.txt[^\n]*|1"
  "no-gfx-folder|'${GW_DEJAVU_DIR}/DejaVuSans.ttf' --size 12 --out x.fnt|[^\n]*x.png: the page lies in no gfx folder, so its URL is unknown: give --page-url|1")
foreach(Case ${GW_FONT_ERRORS})
  string(REPLACE "|" ";" Case "${Case}")
  list(GET Case 0 Name)
  list(GET Case 1 Arguments)
  list(GET Case 2 Message)
  list(GET Case 3 Code)
  add_test(NAME tool.font.error.${Name} COMMAND sh -c "mkdir -p '${GW_FONT_OUT}-errors' && cd '${GW_FONT_OUT}-errors' \
    && '${GW_TOOL}' font bake ${Arguments}; echo exit=$? && ls")
  # Nothing is written for a failed bake.
  set_tests_properties(tool.font.error.${Name} PROPERTIES
    PASS_REGULAR_EXPRESSION "^gloamwick-tool font: ${Message}\nexit=${Code}\n$")
endforeach()

# The render command lays out text in a baked font with every alignment, and draws any frame of an
# animation: each picture is compared with the expected one in fixtures/render (rounding in the
# renderer may differ by a few levels on a few pixels, as in the end-to-end tests). A looped
# animation shows the same frame one turn (1000 ms) later and another one in between; the masked,
# text and sound animations draw their moment. To renew an expected picture after a deliberate
# change, run the render command of the test with --out on the fixture and look at it.
set(GW_RENDER_EXPECTED ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/render)
foreach(Align left center right justify)
  add_test(NAME tool.render.text.${Align} COMMAND sh -c "'${GW_TOOL}' render Text.fnt \
    --data '${GW_DEMO_DATA}' --out '${GW_RENDER_OUT}-text-${Align}.png' --align ${Align} \
    --valign middle --size 300x160 \
    --text 'Lines wrap within the extent; <font src=\"Title.fnt\">fonts</font> change inside a paragraph.' \
    && '${GW_TOOL}' image compare '${GW_RENDER_OUT}-text-${Align}.png' '${GW_RENDER_EXPECTED}/text-${Align}.png' \
       --tolerance 3 --max-differing 20 && echo SAME")
  set_tests_properties(tool.render.text.${Align} PROPERTIES PASS_REGULAR_EXPRESSION "^SAME\n$")
endforeach()
set(GW_RENDER_ANI ${CMAKE_CURRENT_BINARY_DIR}/render-ani)
add_test(NAME tool.render.ani.looped COMMAND sh -c "rm -rf '${GW_RENDER_ANI}' && mkdir -p '${GW_RENDER_ANI}' \
  && cd '${GW_RENDER_ANI}' \
  && '${GW_TOOL}' render 'Anims\\ObjectParade.ani' --data '${GW_DEMO_DATA}' --out a.png --at 600 \
  && '${GW_TOOL}' render 'Anims\\ObjectParade.ani' --data '${GW_DEMO_DATA}' --out b.png --at 1600 \
  && '${GW_TOOL}' render 'Anims\\ObjectParade.ani' --data '${GW_DEMO_DATA}' --out c.png --at 100 \
  && cmp a.png b.png && ! cmp -s a.png c.png \
  && '${GW_TOOL}' image compare a.png '${GW_RENDER_EXPECTED}/ObjectParade-600.png' --tolerance 3 --max-differing 20 \
  && echo SAME")
set_tests_properties(tool.render.ani.looped PROPERTIES PASS_REGULAR_EXPRESSION "^SAME\n$")
foreach(Ani MoonPeek:750 DuskCaption:1500 BookChime:500 LanternSway:900)
  string(REPLACE ":" ";" Parts ${Ani})
  list(GET Parts 0 Name)
  list(GET Parts 1 At)
  add_test(NAME tool.render.ani.${Name} COMMAND sh -c "'${GW_TOOL}' render 'Anims\\${Name}.ani' \
    --data '${GW_DEMO_DATA}' --out '${GW_RENDER_ANI}-${Name}.png' --at ${At} \
    && '${GW_TOOL}' image compare '${GW_RENDER_ANI}-${Name}.png' '${GW_RENDER_EXPECTED}/${Name}-${At}.png' \
       --tolerance 3 --max-differing 20 && echo SAME")
  set_tests_properties(tool.render.ani.${Name} PROPERTIES PASS_REGULAR_EXPRESSION "^SAME\n$")
endforeach()
# A location is played by the game itself on a new profile and drawn on its game screen: the frame
# is the screen's 800 x 600, opaque, mostly not black (beside a black frame of that size drawn by
# the tool), and the interface is part of it (the location alone differs from it). A location the
# data lacks fails with exit code 1 and one line naming it; no player's profile is touched (the
# data home is the test's, and stays empty).
set(GW_RENDER_LOC ${CMAKE_CURRENT_BINARY_DIR}/render-loc)
add_test(NAME tool.render.loc COMMAND sh -c "rm -rf '${GW_RENDER_LOC}' && mkdir -p '${GW_RENDER_LOC}/home' \
  && cd '${GW_RENDER_LOC}' && export GLOAMWICK_DATA_HOME='${GW_RENDER_LOC}/home' \
  && '${GW_TOOL}' render 'loc\\Location_01_01.loc' --data '${GW_DEMO_DATA}' --out study.png --at 2500 \
  && '${GW_TOOL}' render 'loc\\Location_01_01.loc' --data '${GW_DEMO_DATA}' --out bare.png --at 2500 --no-interface \
  && '${GW_TOOL}' render Text.fnt --data '${GW_DEMO_DATA}' --out black.png --size 800x600 --text ' ' \
  && '${GW_TOOL}' image info study.png \
  && ! '${GW_TOOL}' image compare study.png black.png --tolerance 8 --max-differing 240000 \
  && ! '${GW_TOOL}' image compare study.png bare.png --tolerance 8 --max-differing 2000 \
  && test -z \"$(ls -A home)\" && echo DRAWN")
set_tests_properties(tool.render.loc PROPERTIES TIMEOUT 120 PASS_REGULAR_EXPRESSION
  "^study.png: 800 x 600, PNG, opaque\nstudy.png and black.png: [0-9]+ pixels differ[^\n]*\nstudy.png and bare.png: [0-9]+ pixels differ[^\n]*\nDRAWN\n$")
add_test(NAME tool.render.loc.missing COMMAND sh -c "'${GW_TOOL}' render 'loc\\Nowhere.loc' \
  --data '${GW_DEMO_DATA}' --out '${GW_RENDER_LOC}-none.png'; echo exit=$?; test ! -e '${GW_RENDER_LOC}-none.png'")
set_tests_properties(tool.render.loc.missing PROPERTIES
  PASS_REGULAR_EXPRESSION "^gloamwick-tool render: loc.Nowhere.loc: [^\n]*Nowhere.loc[^\n]*\nexit=1\n$")
add_test(NAME tool.render.loc.usage COMMAND sh -c "'${GW_TOOL}' render 'loc\\Location_01_01.loc' \
  --data '${GW_DEMO_DATA}' --out x.png --size 640x480; echo exit=$?")
set_tests_properties(tool.render.loc.usage PROPERTIES
  PASS_REGULAR_EXPRESSION "^gloamwick-tool render: --size is not for locations[^\n]*\nexit=2\n$")
# --game: the game itself opens its window, with the profiles asked for (the main menu welcomes the
# player, which the document alone cannot), in a data home of its own that it leaves empty; it
# opens only the game's own windows, and the options that go with it need it.
add_test(NAME tool.render.game COMMAND sh -c "rm -rf '${GW_RENDER_LOC}-game' && mkdir -p '${GW_RENDER_LOC}-game/home' \
  && cd '${GW_RENDER_LOC}-game' && export GLOAMWICK_DATA_HOME='${GW_RENDER_LOC}-game/home' \
  && '${GW_TOOL}' render 'win\\MainMenuScreen.win' --data '${GW_DEMO_DATA}' --out game.png --at 2000 --game --player Mira \
  && '${GW_TOOL}' render 'win\\MainMenuScreen.win' --data '${GW_DEMO_DATA}' --out plain.png --at 2000 \
  && '${GW_TOOL}' render 'win\\MainMenuScreen.win' --data '${GW_DEMO_DATA}' --out over.png --at 2000 --game --player Mira \
     --mouse 400,281 \
  && '${GW_TOOL}' image info game.png \
  && ! '${GW_TOOL}' image compare game.png plain.png --tolerance 8 --max-differing 100 \
  && ! '${GW_TOOL}' image compare game.png over.png --tolerance 8 --max-differing 100 \
  && test -z \"$(ls -A home)\" && echo DRAWN")
set_tests_properties(tool.render.game PROPERTIES TIMEOUT 120 PASS_REGULAR_EXPRESSION
  "^game.png: 800 x 600, PNG, opaque\ngame.png and plain.png: [0-9]+ pixels differ[^\n]*\ngame.png and over.png: [0-9]+ pixels differ[^\n]*\nDRAWN\n$")
set(GW_RENDER_GAME_USAGE
  "location|'loc\\Location_01_01.loc' --game|--game is for windows"
  "other-window|'win\\LoadingScreen\\General.win' --game|--game draws MainMenuScreen, OptionsWindow, SelectProfileWindow, EnterNameWindow and Confirmation, not win.LoadingScreen.General.win"
  "player|'win\\MainMenuScreen.win' --player Mira|--player and --title need --game"
  "size|'win\\MainMenuScreen.win' --game --size 640x480|--size is not for --game")
foreach(Case ${GW_RENDER_GAME_USAGE})
  string(REPLACE "|" ";" Case "${Case}")
  list(GET Case 0 Name)
  list(GET Case 1 Arguments)
  list(GET Case 2 Message)
  add_test(NAME tool.render.game.usage.${Name} COMMAND sh -c "'${GW_TOOL}' render ${Arguments} \
    --data '${GW_DEMO_DATA}' --out '${GW_RENDER_LOC}-usage.png'; echo exit=$?")
  set_tests_properties(tool.render.game.usage.${Name} PROPERTIES
    PASS_REGULAR_EXPRESSION "^gloamwick-tool render: ${Message}[^\n]*\nexit=2\n$")
endforeach()
# The README's screenshots (docs/screenshots) are what the render command draws from the demo data
# now: each is drawn anew and compared with the committed one (scripts/screenshots.sh makes them).
add_test(NAME tool.render.demo.screenshots COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/screenshots.sh
  --check ${CMAKE_CURRENT_BINARY_DIR}/screenshots)
set_tests_properties(tool.render.demo.screenshots PROPERTIES TIMEOUT 300 PASS_REGULAR_EXPRESSION "PASS: screenshots"
  ENVIRONMENT "GW_TOOL=$<TARGET_FILE:gloamwick-tool>;GW_DEMO_DATA=${GW_DEMO_DATA}")
add_test(NAME tool.render.text.badalign COMMAND ${GW_TOOL} render Text.fnt --data . --out x.png --align middle)
set_tests_properties(tool.render.text.badalign PROPERTIES
  PASS_REGULAR_EXPRESSION "^gloamwick-tool render: --align does not take \"middle\" \\(see gloamwick-tool render --help\\)\n$")
# The rec command writes a recording from a script of steps and reads it back the way the player
# reads it; bad steps are named with their file and line.
set(GW_REC_OUT ${CMAKE_CURRENT_BINARY_DIR}/rec-tool)
add_test(NAME tool.rec.make COMMAND sh -c "mkdir -p '${GW_REC_OUT}' && '${GW_TOOL}' rec make \
  '${CMAKE_CURRENT_SOURCE_DIR}/data/rec/AllSteps.script' --out '${GW_REC_OUT}/all.rec' --seed 42 \
  && '${GW_TOOL}' rec info '${GW_REC_OUT}/all.rec'")
# 3 steps of one frame each (two clicks, then 3 typed characters), 2 frames of wait, 2 more and
# the closing one: Draw 100 ... 100 + 9 * 11.
set_tests_properties(tool.rec.make PROPERTIES PASS_REGULAR_EXPRESSION
  "seed 42, data snapshot [0-9]+ characters, last frame at 199 ms\n.*Draw +10\n.*KeyPress +3\n.*MouseDown +3\n")
add_test(NAME tool.rec.badstep COMMAND ${GW_TOOL} rec make ${CMAKE_CURRENT_SOURCE_DIR}/data/rec/BadMove.script
  --out ${GW_REC_OUT}/bad.rec)
set_tests_properties(tool.rec.badstep PROPERTIES
  PASS_REGULAR_EXPRESSION "^gloamwick-tool rec: [^\n]*BadMove.script:1: move takes X Y\n$")
# Typed text is UTF-8 in the script and Windows-1252 in the recording (Zoë€: 90 111 235 128);
# text that Windows-1252 cannot hold, or that is no UTF-8, is refused with its line.
set(GW_REC_FIXTURES ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/rec)
add_test(NAME tool.rec.make.utf8 COMMAND sh -c "mkdir -p '${GW_REC_OUT}' && '${GW_TOOL}' rec make \
  '${GW_REC_FIXTURES}/Typed.script' --out '${GW_REC_OUT}/typed.rec' && grep '^KeyPress' '${GW_REC_OUT}/typed.rec' | tr -d '\\r'")
set_tests_properties(tool.rec.make.utf8 PROPERTIES PASS_REGULAR_EXPRESSION
  "^KeyPress 90\nKeyPress 111\nKeyPress 235\nKeyPress 128\n$")
foreach(Case "NotTypable|characters that Windows-1252 cannot hold" "NotUtf8|is not UTF-8")
  string(REPLACE "|" ";" Case "${Case}")
  list(GET Case 0 Name)
  list(GET Case 1 Message)
  add_test(NAME tool.rec.make.${Name} COMMAND sh -c "'${GW_TOOL}' rec make '${GW_REC_FIXTURES}/${Name}.script' \
    --out '${GW_REC_OUT}/${Name}.rec'; echo exit=$?")
  set_tests_properties(tool.rec.make.${Name} PROPERTIES PASS_REGULAR_EXPRESSION
    "^gloamwick-tool rec: [^\n]*${Name}.script:1: the text to type [^\n]*${Message}\nexit=1\n$")
endforeach()
# The close request: "close" writes an "AppClose" line, which rec info counts; rec info refuses, with
# exit code 1 and one line, every recording the player refuses (fixtures/rec/RecInfoCase.sh
# damages a good one); a recording without close request (the older format) is still good.
set(GW_REC_INFO_CASES
  "good|[^\n]*x.rec: seed 1, data snapshot [0-9]+ characters, last frame at 122 ms\n  AppActivate +1\n  AppClose +1\n  Draw +3\n|0"
  "old-format|[^\n]*x.rec: seed 1, [^\n]*\n  AppActivate +1\n  Draw +3\n|0"
  "no-seed|[^\n]*x.rec: the recording does not start with its \"RandSeed\" line\n|1"
  "no-data|[^\n]*x.rec: the recording has no \"Data\" line after its seed\n|1"
  "bad-data|[^\n]*x.rec: line 2: Damaged data snapshot[^\n]*\n|1"
  "no-frames|[^\n]*x.rec: the recording has no frames to play\n|1"
  "seed-again|[^\n]*x.rec: Unknown command: RandSeed\n|1"
  "unknown|[^\n]*x.rec: Unknown command: Close\n|1"
  "key-range|[^\n]*x.rec: Line 8 of the recording is damaged: \"KeyDown 256\"\n|1"
  "button-range|[^\n]*x.rec: Line 8 of the recording is damaged: \"MouseDown 3\"\n|1"
  "missing-number|[^\n]*x.rec: Line 8 of the recording is damaged: \"MouseMove 5\"\n|1"
  "not-a-number|[^\n]*x.rec: Line 8 of the recording is damaged: \"Draw 1x\"\n|1"
  "negative-tick|[^\n]*x.rec: Line 8 of the recording is damaged: \"Idle -1\"\n|1")
foreach(Case ${GW_REC_INFO_CASES})
  string(REPLACE "|" ";" Case "${Case}")
  list(GET Case 0 Name)
  list(GET Case 1 Output)
  list(GET Case 2 Code)
  if(Code EQUAL 0)
    set(Output "^${Output}exit=0\n$")
  else()
    set(Output "^gloamwick-tool rec: ${Output}exit=${Code}\n$")
  endif()
  add_test(NAME tool.rec.info.${Name}
    COMMAND sh ${GW_REC_FIXTURES}/RecInfoCase.sh ${GW_TOOL} ${GW_REC_OUT}/info ${Name})
  set_tests_properties(tool.rec.info.${Name} PROPERTIES PASS_REGULAR_EXPRESSION "${Output}")
endforeach()

# One convention for every command: 0 done, 1 an input that cannot be used, 2 a usage error (an
# unknown option among them); each failure is one line on stderr. NAME|ARGUMENTS|CODE, run in a
# scratch folder.
set(GW_EMPTY_DATA ${CMAKE_CURRENT_BINARY_DIR}/tool-convention/empty)
file(MAKE_DIRECTORY ${GW_EMPTY_DATA}/Resources)
set(GW_TOOL_CONVENTION
  "top.unknown-option|--frobnicate|2"
  "top.version-extra|--version now|2"
  "xml.unknown-option|xml check --strict '${GW_SAMPLES}/Good.xml'|2"
  "xml.format-option|xml format '${GW_SAMPLES}/Good.xml' --indent 4|2"
  "xml.usage|xml format|2"
  "xml.unknown-action|xml lint x.xml|2"
  "xml.failing|xml format missing.xml|1"
  "sfs.unknown-option|sfs list --long x.sfs|2"
  "sfs.pack-option|sfs pack . x.sfs --fast|2"
  "sfs.usage|sfs pack onlyone|2"
  "sfs.failing|sfs verify missing.sfs|1"
  "image.unknown-option|image info --verbose x.png|2"
  "image.convert-option|image convert a.png b.png --quality 90 --fast|2"
  "image.usage|image convert a.png|2"
  "image.failing|image info missing.png|1"
  "sound.unknown-option|sound x.wav --out y.wav --loud|2"
  "sound.usage|sound x.wav|2"
  "sound.bad-value|sound x.wav --out y.wav --pan 300|2"
  "sound.failing|sound missing.wav --out y.wav|1"
  "font.unknown-option|font bake x.ttf --size 12 --out x.fnt --bold|2"
  "font.usage|font bake x.ttf --size 12|2"
  "font.failing|font bake missing.ttf --size 12 --out x.fnt|1"
  "render.unknown-option|render x.png --data . --out y.png --zoom 2|2"
  "render.usage|render x.png|2"
  "render.bad-value|render x.png --data . --out y.png --at soon|2"
  "render.failing|render 'Pics\\None.png' --data '${GW_EMPTY_DATA}' --out none.png|1"
  "rec.unknown-option|rec info --verbose x.rec|2"
  "rec.make-option|rec make x.script --out x.rec --fast|2"
  "rec.usage|rec make x.script|2"
  "rec.failing|rec info missing.rec|1"
  "rec.failing-script|rec make '${CMAKE_CURRENT_SOURCE_DIR}/data/rec/BadMove.script' --out x.rec|1")
foreach(Case ${GW_TOOL_CONVENTION})
  string(REPLACE "|" ";" Case "${Case}")
  list(GET Case 0 Name)
  list(GET Case 1 Arguments)
  list(GET Case 2 Code)
  add_test(NAME tool.convention.${Name} COMMAND sh -c "mkdir -p '${CMAKE_CURRENT_BINARY_DIR}/tool-convention' \
    && cd '${CMAKE_CURRENT_BINARY_DIR}/tool-convention' && '${GW_TOOL}' ${Arguments}; echo exit=$?")
  set_tests_properties(tool.convention.${Name} PROPERTIES PASS_REGULAR_EXPRESSION "^gloamwick-tool[^\n]*\nexit=${Code}\n$")
endforeach()

# The script command compiles without running: a good script passes silently; a syntax error is one
# line naming the file and the line in it (for a document, the line of the document, counted from
# the text that holds the script); every file is checked. NAME|FILES|LINES ON STDERR|CODE, run in
# fixtures/script.
set(GW_SCRIPT_FIXTURES ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/script)
set(GW_SCRIPT_BROKEN "gloamwick-tool script: Broken.js:6: SyntaxError: [^\n]*\n")
set(GW_SCRIPT_LOC "gloamwick-tool script: Hall.loc:14: SyntaxError: [^\n]*\n")
set(GW_SCRIPT_CASES
  "good|Good.js||0"
  "broken|Broken.js|${GW_SCRIPT_BROKEN}|1"
  "cfg|CommonScript.cfg|gloamwick-tool script: CommonScript.cfg:8: SyntaxError: [^\n]*\n|1"
  "loc|Hall.loc|${GW_SCRIPT_LOC}|1"
  "every-file|Broken.js Good.js Hall.loc|${GW_SCRIPT_BROKEN}${GW_SCRIPT_LOC}|1"
  "missing|Missing.js|gloamwick-tool script: [^\n]*Missing.js[^\n]*\n|1")
foreach(Case ${GW_SCRIPT_CASES})
  string(REPLACE "|" ";" Case "${Case}")
  list(GET Case 0 Name)
  list(GET Case 1 Files)
  list(GET Case 2 Output)
  list(GET Case 3 Code)
  add_test(NAME tool.script.check.${Name} COMMAND sh -c "cd '${GW_SCRIPT_FIXTURES}' \
    && '${GW_TOOL}' script check ${Files}; echo exit=$?")
  set_tests_properties(tool.script.check.${Name} PROPERTIES PASS_REGULAR_EXPRESSION "^${Output}exit=${Code}\n$")
endforeach()
add_test(NAME tool.script.unknown-option
  COMMAND sh -c "'${GW_TOOL}' script check --lax '${GW_SCRIPT_FIXTURES}/Good.js'; echo exit=$?")
set_tests_properties(tool.script.unknown-option PROPERTIES PASS_REGULAR_EXPRESSION
  "^gloamwick-tool script: unknown option --lax \\(see gloamwick-tool script --help\\)\nexit=2\n$")
add_test(NAME tool.script.help COMMAND ${GW_TOOL} script --help)
set_tests_properties(tool.script.help PROPERTIES PASS_REGULAR_EXPRESSION "^Usage: gloamwick-tool script check FILE")

# The profile command over a sample profile as the game saves one, written by
# ProfileFixtureTest (tests/misc/UProfileStoreTest.cpp, which also says how to write it again and
# checks it), a copy with one byte of its last page damaged and one whose saved game was stored
# without its compression. NAME|ARGUMENTS|STDOUT AND EXIT LINE|CODE, run in fixtures/profile.
set(GW_PROFILE_FIXTURES ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/profile)
target_compile_definitions(gw_misc_tests PRIVATE GW_PROFILE_FIXTURES_DIR="${GW_PROFILE_FIXTURES}")
add_test(NAME tool.profile.help COMMAND ${GW_TOOL} profile show --help)
set_tests_properties(tool.profile.help PROPERTIES PASS_REGULAR_EXPRESSION "^Usage: gloamwick-tool profile show FILE.plr\n")
add_test(NAME tool.profile.show
  COMMAND sh -c "cd '${GW_PROFILE_FIXTURES}' && '${GW_TOOL}' profile show Profile01.plr; echo exit=$?")
set_tests_properties(tool.profile.show PROPERTIES PASS_REGULAR_EXPRESSION
  "^== Brief.cfg ==\n<\\?xml [^\n]*\n<BriefPlayerInfo PlayerName=\"Ada\" [^\n]*>\n  <Statistics>NEW GAME\nLOCATION Location_01_02.loc\n</Statistics>\n</BriefPlayerInfo>\n\
== Player.cfg ==\n<\\?xml [^\n]*\n<Player HasLamp=\"False\" HintsCount=\"2\" [^\n]*>\n  <Object ID=\"Letter\"[^\n]*\n  <Inventory/>\n  <PlayList [^\n]*\n</Player>\n\
== loc\\\\Location_01_02.loc ==\n<\\?xml [^\n]*\n<Location ID=\"Hall\">\n  <Object ID=\"Key\"[^\n]*\n</Location>\nexit=0\n$")
set(GW_PROFILE_CASES
  "check.good|check Profile01.plr|Profile01.plr: OK, 3 entries\nexit=0\n|0"
  "check.damaged|check Profile01-damaged.plr|exit=1\n|1"
  "show.damaged|show Profile01-damaged.plr|exit=1\n|1"
  "check.not-deflated|check Profile01-not-deflated.plr|exit=1\n|1"
  "check.missing|check Missing.plr|exit=1\n|1"
  "usage.no-file|check|exit=2\n|2"
  "usage.two-files|show Profile01.plr Profile01.plr|exit=2\n|2"
  "usage.unknown-option|show --all Profile01.plr|exit=2\n|2"
  "usage.unknown-action|list Profile01.plr|exit=2\n|2")
set(GW_PROFILE_ERRORS
  "check.damaged|Profile01-damaged.plr: Player.cfg: page 12: check value mismatch \\(error -11\\)"
  "show.damaged|Profile01-damaged.plr: Player.cfg: page 12: check value mismatch \\(error -11\\)"
  "check.not-deflated|Profile01-not-deflated.plr: Player.cfg: damaged compressed data \\(incorrect header check\\)"
  "check.missing|Missing.plr: Cannot open file \"Missing.plr\". No such file or directory"
  "usage.no-file|check needs one profile file \\(see gloamwick-tool profile --help\\)"
  "usage.two-files|show needs one profile file \\(see gloamwick-tool profile --help\\)"
  "usage.unknown-option|unknown option --all \\(see gloamwick-tool profile --help\\)"
  "usage.unknown-action|unknown subcommand \"list\" \\(see gloamwick-tool profile --help\\)")
foreach(Case ${GW_PROFILE_CASES})
  string(REPLACE "|" ";" Case "${Case}")
  list(GET Case 0 Name)
  list(GET Case 1 Arguments)
  list(GET Case 2 Output)
  # Failures print their one line on stderr before the exit line.
  set(Error "")
  foreach(Known ${GW_PROFILE_ERRORS})
    string(REPLACE "|" ";" Known "${Known}")
    list(GET Known 0 KnownName)
    if(KnownName STREQUAL Name)
      list(GET Known 1 Error)
      set(Error "gloamwick-tool profile: ${Error}\n")
    endif()
  endforeach()
  add_test(NAME tool.profile.${Name}
    COMMAND sh -c "cd '${GW_PROFILE_FIXTURES}' && '${GW_TOOL}' profile ${Arguments} 2>&1; echo exit=$?")
  set_tests_properties(tool.profile.${Name} PROPERTIES PASS_REGULAR_EXPRESSION "^${Error}${Output}$")
endforeach()
