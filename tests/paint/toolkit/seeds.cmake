target_sources(toolkit_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/detail_narrowing_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fill_strokes_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/poisson_seeds_test.cpp
)
