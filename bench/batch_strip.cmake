# The batch strip filling its effect thumbnails for a batch of generated
# photographs with the preview done: wall time until all show their
# painting and the longest GUI-thread stall.
find_package(Qt5 5.15 REQUIRED COMPONENTS Widgets)
add_executable(batch_strip_bench ${CMAKE_CURRENT_LIST_DIR}/batch_strip_bench.cpp)
target_link_libraries(batch_strip_bench PRIVATE daubery_ui_batch daubery_test_batch daubery_test_host
  daubery_test_support daubery_standalone_host daubery_imageio daubery_media Qt5::Widgets benchmark::benchmark)
add_dependencies(batch_strip_bench factory_textures daubery_factory_presets)
