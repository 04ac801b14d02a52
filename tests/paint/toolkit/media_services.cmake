target_sources(toolkit_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/media_helpers_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stroke_rasterizer_state_test.cpp
)
