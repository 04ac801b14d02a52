# Peak memory of the command-line render on thin pictures beside squares of
# the same pixel count, the whole process.
if(TARGET daubery)
  add_executable(thin_image_bench ${CMAKE_CURRENT_LIST_DIR}/thin_image_bench.cpp)
  target_link_libraries(thin_image_bench PRIVATE daubery_imageio daubery_image Qt5::Core benchmark::benchmark)
  add_dependencies(thin_image_bench daubery factory_textures daubery_factory_presets)
  target_compile_definitions(thin_image_bench PRIVATE DAUBERY_EXECUTABLE="$<TARGET_FILE:daubery>")
endif()
