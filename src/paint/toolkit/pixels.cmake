target_sources(daubery_toolkit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/pixel_values.cpp
  ${CMAKE_CURRENT_LIST_DIR}/color_variation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/brush_stamp_texture.cpp
)
