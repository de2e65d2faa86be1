# The demo's sounds, made with sox by make_sounds.sh into Resources (see there), with the
# Attributes.xml that gives them their volumes, polyphony and sample mode.
find_program(GW_SOX sox)
if(GW_SOX)
  set(GW_DEMO_SOUNDS
    ${GW_DEMO_DATA}/Resources/sfx/UI/Click.ogg
    ${GW_DEMO_DATA}/Resources/sfx/UI/Hover.ogg
    ${GW_DEMO_DATA}/Resources/sfx/UI/Page.ogg
    ${GW_DEMO_DATA}/Resources/sfx/UI/GameScreen/click.ogg
    ${GW_DEMO_DATA}/Resources/sfx/UI/GameScreen/PickupObj.ogg
    ${GW_DEMO_DATA}/Resources/sfx/UI/GameScreen/bagOpenClose.ogg
    ${GW_DEMO_DATA}/Resources/sfx/UI/GameScreen/Hidden.ogg
    ${GW_DEMO_DATA}/Resources/sfx/UI/GameScreen/Typing.ogg
    ${GW_DEMO_DATA}/Resources/sfx/UI/GameScreen/TypingEnter.ogg
    ${GW_DEMO_DATA}/Resources/sfx/UI/Journal/page.ogg
    ${GW_DEMO_DATA}/Resources/sfx/Game/Ambience.ogg
    ${GW_DEMO_DATA}/Resources/sfx/Game/StudyAmbience.ogg
    ${GW_DEMO_DATA}/Resources/sfx/Game/ClockChime.ogg
    ${GW_DEMO_DATA}/Resources/sfx/Game/FloorCreak.ogg
    ${GW_DEMO_DATA}/Resources/sfx/Game/TapDrip.ogg
    ${GW_DEMO_DATA}/Resources/sfx/Game/FinaleChime.ogg
    ${GW_DEMO_DATA}/Resources/sfx/Music/TitleTrack.ogg
    ${GW_DEMO_DATA}/Resources/sfx/Music/Track01.ogg
    ${GW_DEMO_DATA}/Resources/sfx/Music/Track02.ogg
    ${GW_DEMO_DATA}/Resources/sfx/Music/Track03.ogg
    ${GW_DEMO_DATA}/Resources/sfx/Game/Intro/RavenCrow.ogg
    ${GW_DEMO_DATA}/Resources/sfx/Game/Intro/flap6.ogg
    ${GW_DEMO_DATA}/Resources/sfx/Game/Chapter_01/Location_01/cat01.ogg
    ${GW_DEMO_DATA}/Resources/sfx/UI/GameScreen/RavenFlap.ogg
    ${GW_DEMO_DATA}/Resources/sfx/UI/GameScreen/ravenAway.ogg
    ${GW_DEMO_DATA}/Resources/sfx/UI/GameScreen/HintGlowAppear.ogg
    ${GW_DEMO_DATA}/Resources/sfx/UI/GameScreen/HintReady.ogg
    ${GW_DEMO_DATA}/Resources/Attributes.xml)
  add_custom_command(
    OUTPUT ${GW_DEMO_SOUNDS}
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/make_sounds.sh ${GW_DEMO_DATA}/Resources ${GW_SOX}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make_sounds.sh ${CMAKE_CURRENT_LIST_DIR}/Attributes.xml
    COMMENT "Making the demo sounds")
  list(APPEND GW_DEMO_OUTPUTS ${GW_DEMO_SOUNDS})
else()
  message(WARNING "sox not found: the demo data comes without sounds")
endif()
