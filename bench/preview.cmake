# The live preview on 12-megapixel JPEG and 16-bit TIFF photographs through
# the stand-alone adapter: first picture, full picture and the longest
# GUI-thread stall, against the final render of the same photo.
find_package(Qt5 5.15 REQUIRED COMPONENTS Gui)
add_executable(preview_bench ${CMAKE_CURRENT_LIST_DIR}/preview_bench.cpp)
target_link_libraries(preview_bench PRIVATE daubery_ui_preview daubery_ui_services daubery_standalone_host
  daubery_media daubery_filter daubery_image daubery_imageio Qt5::Gui
  benchmark::benchmark)
add_dependencies(preview_bench factory_textures daubery_factory_presets)
