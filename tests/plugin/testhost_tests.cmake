# The plug-in's test bench (the test host, the fake engine) and the filter
# calls it runs against the fake engine.
daubery_add_test(plugin_testhost_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_host_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fake_engine_test.cpp
  LIBS daubery_test_plugin_host daubery_test_fake_engine daubery_test_ipc)

if(TARGET daubery_test_plugin_endpoint)
  daubery_add_test(plugin_scenario_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/scenario_call_flow_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/scenario_requests_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/scenario_pixels_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/scenario_bad_input_test.cpp
    LIBS daubery_test_plugin_endpoint)
endif()
