# A document painted through the whole plug-in chain (the test host, the
# built plug-in, the real engine) against the same render in process.
# The test host and the fixtures come with the tests; builds without them skip it.
if(TARGET VelquorDaubery4Filter AND TARGET daubery AND TARGET daubery_test_plugin_host AND TARGET daubery_host_remote
   AND TARGET daubery_imageio_fixtures)
  add_executable(plugin_chain_bench
    ${CMAKE_CURRENT_LIST_DIR}/plugin_chain_bench.cpp
    ${PROJECT_SOURCE_DIR}/tests/app/end_to_end_support.cpp)
  target_include_directories(plugin_chain_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/tests/app)
  target_link_libraries(plugin_chain_bench PRIVATE daubery_test_plugin_host daubery_plugin daubery_host_remote
    daubery_imageio daubery_imageio_fixtures daubery_image daubery_filter daubery_media Qt5::Core benchmark::benchmark)
  add_dependencies(plugin_chain_bench VelquorDaubery4Filter daubery factory_textures daubery_factory_presets)
  target_compile_definitions(plugin_chain_bench PRIVATE
    DAUBERY_EXECUTABLE="$<TARGET_FILE:daubery>"
    DAUBERY_PLUGIN_LIBRARY="$<TARGET_FILE:VelquorDaubery4Filter>"
    DAUBERY_DATA_FOLDER="${CMAKE_BINARY_DIR}/data")
endif()
