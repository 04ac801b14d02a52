# The test host: Qt-free, over the plug-in's host-interface header only.
add_library(daubery_test_plugin_host STATIC
  ${CMAKE_CURRENT_LIST_DIR}/test_document.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_host.cpp
)
target_include_directories(daubery_test_plugin_host PUBLIC ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(daubery_test_plugin_host PUBLIC daubery_image_core ${CMAKE_DL_LIBS})

# The test endpoint: the plug-in's static twin with its engine link put on
# the fake engine.
if(TARGET daubery_plugin)
  add_library(daubery_test_plugin_endpoint STATIC
    ${CMAKE_CURRENT_LIST_DIR}/test_endpoint.cpp
    ${CMAKE_CURRENT_LIST_DIR}/filter_call_bench.cpp
  )
  target_link_libraries(daubery_test_plugin_endpoint PUBLIC
    daubery_plugin daubery_test_fake_engine daubery_test_plugin_host daubery_test_ipc)
endif()

add_executable(daubery-testhost ${CMAKE_CURRENT_LIST_DIR}/test_host_main.cpp)
target_link_libraries(daubery-testhost PRIVATE daubery_test_plugin_host)
