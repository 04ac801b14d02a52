target_sources(toolkit_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/masked_blending_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/photorealism_test.cpp
)
