# Brush and paper textures, the canvas on tiles and the noise field.
target_sources(daubery_toolkit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/brush_body.cpp
  ${CMAKE_CURRENT_LIST_DIR}/brush_texture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/canvas_texture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/noise_field.cpp
  ${CMAKE_CURRENT_LIST_DIR}/texture_files.cpp
)
