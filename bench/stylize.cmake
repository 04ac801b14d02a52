# The stylize pen passes with and without the coverage collector, on the
# lines of a real render (through the media's render driver).
add_executable(stylize_pen_bench ${CMAKE_CURRENT_LIST_DIR}/stylize_pen_bench.cpp)
target_link_libraries(stylize_pen_bench PRIVATE daubery_media daubery_test_render_driver Qt5::Core
  benchmark::benchmark)
add_dependencies(stylize_pen_bench factory_textures)
