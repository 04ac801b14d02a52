# Stroke geometry, scan conversion, ribbons, brush dabs and raster operations.
target_sources(daubery_toolkit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/bezier_stroke.cpp
  ${CMAKE_CURRENT_LIST_DIR}/brush_dab_renderer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/line2d.cpp
  ${CMAKE_CURRENT_LIST_DIR}/raster_operations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stroke_rasterizer.cpp
)
