# The stylize pen passes with and without the coverage collector, on the
# lines of a real render (through the media's test render driver).
if(TARGET daubery_media_test_support)
  add_executable(stylize_pen_bench ${CMAKE_CURRENT_LIST_DIR}/stylize_pen_bench.cpp)
  target_link_libraries(stylize_pen_bench PRIVATE daubery_media daubery_media_test_support Qt5::Core
    benchmark::benchmark)
  add_dependencies(stylize_pen_bench factory_textures)
endif()
