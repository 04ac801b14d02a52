# What the drawing media (ink, colour pencil, comics, watercolour,
# pointillism and stylize) share beyond the tile frame: their stroke set-ups
# and pixel compositing.
target_sources(daubery_media_common PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/pixel_compositing.cpp
)
