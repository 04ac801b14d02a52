# The preset box's menu rebuild with the shipped group presets and with 200
# user presets in one folder, and the boxes' share of a whole-effect preset
# load, directly and in the real effect window, offscreen.
find_package(Qt5 5.15 REQUIRED COMPONENTS Widgets)
add_executable(preset_box_bench ${CMAKE_CURRENT_LIST_DIR}/preset_box_bench.cpp)
target_link_libraries(preset_box_bench PRIVATE daubery_ui_presets daubery_ui_effect_window daubery_ui_window
  daubery_test_window daubery_test_host daubery_test_support daubery_media daubery_presets daubery_filter
  Qt5::Widgets benchmark::benchmark)
# The shipped group and whole-effect presets from the build's data folder.
add_dependencies(preset_box_bench daubery_factory_presets factory_textures)
