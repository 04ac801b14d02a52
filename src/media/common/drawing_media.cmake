# What the drawing media share beyond the tile frame: pixel compositing.
target_sources(daubery_media_common PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/pixel_compositing.cpp
)
