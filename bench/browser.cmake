# The preset browser's scene with 1,000 presets in 40 categories: one layout
# of the categories (run at every animation frame) and one search keystroke;
# and 60 visible thumbnails of a 12-megapixel photo from the real factory.
find_package(Qt5 5.15 REQUIRED COMPONENTS Widgets)
add_executable(browser_bench ${CMAKE_CURRENT_LIST_DIR}/browser_bench.cpp)
target_link_libraries(browser_bench PRIVATE daubery_ui_presets daubery_ui_artwork daubery_test_host
  daubery_test_support daubery_app_base daubery_media daubery_presets Qt5::Widgets
  benchmark::benchmark)
# Factory presets, brushes and papers from the build's data folder.
add_dependencies(browser_bench factory_textures daubery_factory_presets)
