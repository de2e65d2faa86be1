# The hint raven's pictures, drawn as SVG at their own size (art/svg/raven/NAME.svg) and rasterised
# 1:1 into gfx\UI\GameScreen\Raven\NAME.png: the raven perched on the lamp, three frames of its
# wing beat, the cat that chases it away and the spark with which it marks an object. The
# animations that show them are in data/Resources/gfx/UI/GameScreen/Raven and gfx/Game.
set(GW_DEMO_RAVEN ${GW_DEMO_GFX}/UI/GameScreen/Raven)
file(GLOB GW_DEMO_RAVEN_SVGS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/art/svg/raven/*.svg)
foreach(Svg ${GW_DEMO_RAVEN_SVGS})
  get_filename_component(Name ${Svg} NAME_WE)
  add_custom_command(
    OUTPUT ${GW_DEMO_RAVEN}/${Name}.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${GW_DEMO_RAVEN}
    COMMAND ${GW_RSVG_CONVERT} --output ${GW_DEMO_RAVEN}/${Name}.png ${Svg}
    DEPENDS ${Svg}
    COMMENT "Rasterising ${Name}.png" VERBATIM)
  list(APPEND GW_DEMO_OUTPUTS ${GW_DEMO_RAVEN}/${Name}.png)
endforeach()
