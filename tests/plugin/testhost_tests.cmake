# The plug-in's test bench (the test host, the fake engine) and the filter
# calls it runs against the fake engine.
daubery_add_test(plugin_testhost_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_host_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fake_engine_test.cpp
  LIBS daubery_test_plugin_host daubery_test_fake_engine daubery_test_ipc)

if(TARGET VelquorDaubery4Filter)
  daubery_add_test(plugin_testhost_library_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_host_library_test.cpp
    LIBS daubery_test_plugin_host)
  target_compile_definitions(plugin_testhost_library_tests PRIVATE
    DAUBERY_PLUGIN_LIBRARY="$<TARGET_FILE:VelquorDaubery4Filter>")
  add_dependencies(plugin_testhost_library_tests VelquorDaubery4Filter)
  # The program a developer runs by hand lists the filter as a host would.
  add_test(NAME plugin_testhost_program_lists_the_filter
    COMMAND daubery-testhost $<TARGET_FILE:VelquorDaubery4Filter> --info)
  set_tests_properties(plugin_testhost_program_lists_the_filter PROPERTIES
    PASS_REGULAR_EXPRESSION "menu name: Daubery 4\\.\\.\\.\ncategory: Velquor\n")
endif()

if(TARGET daubery_test_plugin_endpoint)
  daubery_add_test(plugin_scenario_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/scenario_call_flow_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/scenario_requests_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/scenario_pixels_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/scenario_bad_input_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/scenario_mask_test.cpp
    LIBS daubery_test_plugin_endpoint)
endif()
