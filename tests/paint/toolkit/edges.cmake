target_sources(toolkit_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/stroke_detail_maps_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stroke_detail_maps_reference_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/edge_strokes_test.cpp
)
