# The demo's voice lines, spoken with espeak-ng by make_voices.sh into Resources/sfx/Voices (see
# there), with the table cfg/Voiceovers.cfg that binds each line of the three rooms and the player's
# remarks about the hint raven to its recording.
find_program(GW_ESPEAK_NG espeak-ng)
if(GW_ESPEAK_NG AND GW_SOX)
  set(GW_DEMO_VOICES_DIR ${GW_DEMO_DATA}/Resources/sfx/Voices)
  set(GW_DEMO_VOICES
    ${GW_DEMO_VOICES_DIR}/Study/CatWelcome.ogg
    ${GW_DEMO_VOICES_DIR}/Study/CatCabinet.ogg
    ${GW_DEMO_VOICES_DIR}/Study/CatFender.ogg
    ${GW_DEMO_VOICES_DIR}/Study/CatCoins.ogg
    ${GW_DEMO_VOICES_DIR}/Study/CatOpened.ogg
    ${GW_DEMO_VOICES_DIR}/Study/PlayerScrews.ogg
    ${GW_DEMO_VOICES_DIR}/Study/CatHandy.ogg
    ${GW_DEMO_VOICES_DIR}/Hallway/PlayerLanding.ogg
    ${GW_DEMO_VOICES_DIR}/Conservatory/PlayerWarm.ogg
    ${GW_DEMO_VOICES_DIR}/Conservatory/PlayerRusted.ogg
    ${GW_DEMO_VOICES_DIR}/Conservatory/PlayerHinges.ogg
    ${GW_DEMO_VOICES_DIR}/Conservatory/PlayerMoon.ogg
    ${GW_DEMO_VOICES_DIR}/Conservatory/CatLetter.ogg
    ${GW_DEMO_VOICES_DIR}/Conservatory/PlayerSealed.ogg
    ${GW_DEMO_VOICES_DIR}/Raven/PlayerOutOfHints.ogg
    ${GW_DEMO_VOICES_DIR}/Raven/PlayerCat.ogg
    ${GW_DEMO_DATA}/Resources/cfg/Voiceovers.cfg)
  add_custom_command(
    OUTPUT ${GW_DEMO_VOICES}
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/make_voices.sh ${GW_DEMO_DATA}/Resources
      ${CMAKE_CURRENT_SOURCE_DIR}/data/Resources/Dictionary.csv ${GW_ESPEAK_NG} ${GW_SOX}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make_voices.sh ${CMAKE_CURRENT_SOURCE_DIR}/data/Resources/Dictionary.csv
    COMMENT "Speaking the demo's voice lines")
  list(APPEND GW_DEMO_OUTPUTS ${GW_DEMO_VOICES})
else()
  message(WARNING "espeak-ng or sox not found: the demo data comes without voice-overs")
endif()
