# Whole renders of the stroke media on a 12-megapixel photo-like picture,
# factory defaults, one thread against eight and all. With DAUBERY_BENCH_IMAGEMAGICK
# the same picture also goes through ImageMagick's "convert -paint 4", run
# as a process, for comparison only.
add_executable(media_bench ${CMAKE_CURRENT_LIST_DIR}/media_bench.cpp)
target_link_libraries(media_bench PRIVATE daubery_filter daubery_media daubery_image Qt5::Core Qt5::Concurrent
  benchmark::benchmark)
# The media read their brushes and papers from the build's data folder.
add_dependencies(media_bench factory_textures)

option(DAUBERY_BENCH_IMAGEMAGICK "Time ImageMagick's convert -paint 4 beside the media" OFF)
if(DAUBERY_BENCH_IMAGEMAGICK)
  find_program(DAUBERY_IMAGEMAGICK_CONVERT NAMES convert-im6.q16 convert REQUIRED)
  target_compile_definitions(media_bench PRIVATE
    DAUBERY_IMAGEMAGICK_CONVERT="${DAUBERY_IMAGEMAGICK_CONVERT}")
endif()

# OpenCV's pencil sketch and stylization beside colour pencil and stylize,
# for reference only (bench-opencv preset).
if(DAUBERY_BENCH_OPENCV)
  find_package(OpenCV REQUIRED core imgproc photo)
  target_compile_definitions(media_bench PRIVATE DAUBERY_BENCH_OPENCV=1)
  target_include_directories(media_bench PRIVATE ${OpenCV_INCLUDE_DIRS})
  target_link_libraries(media_bench PRIVATE ${OpenCV_LIBS})
endif()
