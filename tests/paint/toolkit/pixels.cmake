target_sources(toolkit_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/pixel_values_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/color_variation_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/brush_stamp_texture_test.cpp
)
