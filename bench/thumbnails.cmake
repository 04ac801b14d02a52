# The thumbnail factory rendering a page of preset thumbnails: wall time and
# thumbnails per second by worker count, and the longest GUI-thread stall.
find_package(Qt5 5.15 REQUIRED COMPONENTS Widgets)
add_executable(thumbnails_bench ${CMAKE_CURRENT_LIST_DIR}/thumbnails_bench.cpp)
target_link_libraries(thumbnails_bench PRIVATE daubery_ui_preview daubery_app_base daubery_ui_services
  daubery_test_host daubery_test_support daubery_media daubery_presets Qt5::Widgets benchmark::benchmark)
# Factory presets, brushes and papers from the build's data folder.
add_dependencies(thumbnails_bench factory_textures daubery_factory_presets)
