# Loading and saving a 12-megapixel JPEG with its metadata, against djpeg |
# cjpeg (libjpeg-turbo-progs) of the same file.
find_package(PkgConfig REQUIRED)
find_package(JPEG REQUIRED)
pkg_check_modules(DAUBERY_BENCH_LCMS REQUIRED IMPORTED_TARGET lcms2)

add_executable(codec_bench ${CMAKE_CURRENT_LIST_DIR}/codec_bench.cpp)
target_link_libraries(codec_bench PRIVATE daubery_imageio JPEG::JPEG PkgConfig::DAUBERY_BENCH_LCMS
  Qt5::Core benchmark::benchmark)
