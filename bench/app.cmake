# The program's command-line render of a 12-megapixel JPEG in each medium,
# the whole process: wall time and peak memory, beside the peers' filters
# found on the machine (ImageMagick with DAUBERY_BENCH_IMAGEMAGICK, see
# media.cmake; GEGL and G'MIC with DAUBERY_BENCH_PEERS), and the growth of
# the time with the pixel count.
if(TARGET daubery)
  add_executable(app_bench ${CMAKE_CURRENT_LIST_DIR}/app_bench.cpp)
  target_link_libraries(app_bench PRIVATE daubery_imageio daubery_image Qt5::Core benchmark::benchmark)
  add_dependencies(app_bench daubery factory_textures daubery_factory_presets)
  target_compile_definitions(app_bench PRIVATE DAUBERY_EXECUTABLE="$<TARGET_FILE:daubery>")
  if(DAUBERY_BENCH_IMAGEMAGICK)
    target_compile_definitions(app_bench PRIVATE
      DAUBERY_IMAGEMAGICK_CONVERT="${DAUBERY_IMAGEMAGICK_CONVERT}")
  endif()
  option(DAUBERY_BENCH_PEERS "Time GEGL's oilify and G'MIC's fx_painting beside the program" OFF)
  if(DAUBERY_BENCH_PEERS)
    find_program(DAUBERY_GEGL_PROGRAM gegl)
    find_program(DAUBERY_GMIC_PROGRAM gmic)
    if(DAUBERY_GEGL_PROGRAM)
      target_compile_definitions(app_bench PRIVATE DAUBERY_GEGL="${DAUBERY_GEGL_PROGRAM}")
    endif()
    if(DAUBERY_GMIC_PROGRAM)
      target_compile_definitions(app_bench PRIVATE DAUBERY_GMIC="${DAUBERY_GMIC_PROGRAM}")
    endif()
  endif()
endif()
