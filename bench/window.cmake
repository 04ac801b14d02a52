# The real effect window switched to a 12-megapixel picture at fit, in the
# cheapest and the heaviest medium: first picture, full preview and the
# longest GUI-thread stall, against the final render of the same picture;
# then its Brush Size control moved once and dragged.
add_executable(window_bench ${CMAKE_CURRENT_LIST_DIR}/window_bench.cpp)
target_link_libraries(window_bench PRIVATE daubery_ui_effect_window daubery_ui_window daubery_ui_preview_view
  daubery_standalone_host daubery_media daubery_filter daubery_image daubery_imageio daubery_app_base Qt5::Widgets
  benchmark::benchmark)
add_dependencies(window_bench factory_textures daubery_factory_presets)
