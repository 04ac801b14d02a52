target_sources(toolkit_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/bezier_stroke_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/brush_dab_renderer_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/line2d_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/raster_operations_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stroke_rasterizer_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tile_independence_test.cpp
)
