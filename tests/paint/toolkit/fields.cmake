target_sources(toolkit_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/feature_fields_test.cpp
)
