# What the drawing media (ink, colour pencil, comics and the later three)
# share beyond the tile frame: their stroke set-ups and pixel compositing.
target_sources(daubery_media_common PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/pixel_compositing.cpp
)
