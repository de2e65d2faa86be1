# The demo's voice lines, spoken with espeak-ng by make_voices.sh into Resources/sfx/Voices (see
# there), with the table cfg/Voiceovers.cfg that binds each line of the study to its recording.
find_program(GW_ESPEAK_NG espeak-ng)
if(GW_ESPEAK_NG AND GW_SOX)
  set(GW_DEMO_VOICES_DIR ${GW_DEMO_DATA}/Resources/sfx/Voices/Study)
  set(GW_DEMO_VOICES
    ${GW_DEMO_VOICES_DIR}/CatWelcome.ogg
    ${GW_DEMO_VOICES_DIR}/CatCabinet.ogg
    ${GW_DEMO_VOICES_DIR}/CatFender.ogg
    ${GW_DEMO_VOICES_DIR}/CatCoins.ogg
    ${GW_DEMO_VOICES_DIR}/CatOpened.ogg
    ${GW_DEMO_VOICES_DIR}/PlayerScrews.ogg
    ${GW_DEMO_VOICES_DIR}/CatHandy.ogg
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
