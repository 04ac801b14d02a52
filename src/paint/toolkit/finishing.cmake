# Colour finishing, vignette and relief lighting of the finished tiles.
target_sources(daubery_toolkit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/color_finishing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/relief_lighting.cpp
)
# The light source converts its colour through KWColor.
target_link_libraries(daubery_toolkit PUBLIC daubery_color)
