# The demo's bitmap fonts, baked by the content tool from Debian's DejaVu fonts into Resources\fnt,
# with their glyph pages under Resources\gfx\Fonts. Besides ASCII, Latin-1 and Windows-1252 each
# font carries every character that the demo's documents and Dictionary.csv use, so no shown text
# loses a letter.
set(GW_DEJAVU /usr/share/fonts/truetype/dejavu)
file(GLOB_RECURSE GW_DEMO_TEXTS CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/data/*.csv ${CMAKE_CURRENT_SOURCE_DIR}/data/*.cfg
  ${CMAKE_CURRENT_SOURCE_DIR}/data/*.win ${CMAKE_CURRENT_SOURCE_DIR}/data/*.loc
  ${CMAKE_CURRENT_SOURCE_DIR}/data/*.ani ${CMAKE_CURRENT_SOURCE_DIR}/data/*.xml)
set(GW_DEMO_FONT_CHARS)
foreach(Text ${GW_DEMO_TEXTS})
  list(APPEND GW_DEMO_FONT_CHARS --chars ${Text})
endforeach()

# gw_demo_font(NAME FONT SIZE [OPTIONS...]): bakes FONT (a file of the DejaVu folder) at SIZE
# pixels into fnt\NAME.fnt and gfx\Fonts\NAME.png with the tool's further OPTIONS.
function(gw_demo_font Name FontFile Size)
  set(Fnt ${GW_DEMO_DATA}/Resources/fnt/${Name}.fnt)
  set(Page ${GW_DEMO_DATA}/Resources/gfx/Fonts/${Name}.png)
  add_custom_command(
    OUTPUT ${Fnt} ${Page}
    COMMAND gloamwick-tool font bake ${GW_DEJAVU}/${FontFile} --size ${Size} --out ${Fnt} --page ${Page}
            ${GW_DEMO_FONT_CHARS} ${ARGN}
    DEPENDS gloamwick-tool ${GW_DEJAVU}/${FontFile} ${GW_DEMO_TEXTS}
    COMMENT "Baking the demo font ${Name}.fnt")
  set(GW_DEMO_OUTPUTS ${GW_DEMO_OUTPUTS} ${Fnt} ${Page} PARENT_SCOPE)
endfunction()

if(EXISTS ${GW_DEJAVU}/DejaVuSans.ttf AND EXISTS ${GW_DEJAVU}/DejaVuSerif.ttf
   AND EXISTS ${GW_DEJAVU}/DejaVuSerif-Bold.ttf)
  # The overlay font of the application (the library's "System.fnt").
  gw_demo_font(System DejaVuSans.ttf 14)
  # Small print of the screens, such as the version in the main menu's corner.
  gw_demo_font(BaseSm DejaVuSans.ttf 12 --color FFC9CCD6)
  # Headings: outlined and shadowed, so they read over any picture.
  gw_demo_font(Title DejaVuSerif-Bold.ttf 32 --outline 2 --shadow 2,2)
  # Running text of windows and speech.
  gw_demo_font(Text DejaVuSerif.ttf 18)
  # The item book's lines, in ink on the page: items still to find, items hidden behind
  # something (greyed and slanted) and items found (faded, under their strike).
  gw_demo_font(ItemsDef DejaVuSerif.ttf 15 --color FF2E1C0E)
  if(EXISTS ${GW_DEJAVU}/DejaVuSerif-Italic.ttf)
    gw_demo_font(ItemsHidd DejaVuSerif-Italic.ttf 15 --color FF5A5F66)
  else()
    gw_demo_font(ItemsHidd DejaVuSerif.ttf 15 --color FF5A5F66)
  endif()
  gw_demo_font(ItemsTaken DejaVuSerif.ttf 15 --color FF8A765A)
else()
  message(WARNING "the DejaVu fonts (fonts-dejavu-core) are missing: the demo data comes without fonts")
endif()
