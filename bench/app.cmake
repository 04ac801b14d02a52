# The program's command-line render of a 12-megapixel JPEG, the whole
# process: wall time and peak memory; with DAUBERY_BENCH_IMAGEMAGICK (see
# media.cmake) beside "convert -paint 4" on the same file.
if(TARGET daubery)
  add_executable(app_bench ${CMAKE_CURRENT_LIST_DIR}/app_bench.cpp)
  target_link_libraries(app_bench PRIVATE daubery_imageio daubery_image Qt5::Core benchmark::benchmark)
  add_dependencies(app_bench daubery factory_textures daubery_factory_presets)
  target_compile_definitions(app_bench PRIVATE DAUBERY_EXECUTABLE="$<TARGET_FILE:daubery>")
  if(DAUBERY_BENCH_IMAGEMAGICK)
    target_compile_definitions(app_bench PRIVATE
      DAUBERY_IMAGEMAGICK_CONVERT="${DAUBERY_IMAGEMAGICK_CONVERT}")
  endif()
endif()
