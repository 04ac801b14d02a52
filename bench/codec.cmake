# Loading and saving 12-megapixel JPEG and 16-bit TIFF photographs with their
# metadata, against libjpeg-turbo and libtiff in process and djpeg | cjpeg
# (libjpeg-turbo-progs) of the same JPEG.
find_package(PkgConfig REQUIRED)
find_package(JPEG REQUIRED)
pkg_check_modules(DAUBERY_BENCH_LCMS REQUIRED IMPORTED_TARGET lcms2)
pkg_check_modules(DAUBERY_BENCH_TIFF REQUIRED IMPORTED_TARGET libtiff-4)

add_executable(codec_bench ${CMAKE_CURRENT_LIST_DIR}/codec_bench.cpp)
target_link_libraries(codec_bench PRIVATE daubery_imageio JPEG::JPEG PkgConfig::DAUBERY_BENCH_LCMS PkgConfig::DAUBERY_BENCH_TIFF
  Qt5::Core benchmark::benchmark)
