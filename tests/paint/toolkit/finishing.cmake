target_sources(toolkit_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/color_finishing_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/relief_lighting_test.cpp
)
