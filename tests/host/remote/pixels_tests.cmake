# The remote adapter's pixel, output and colour tests.
if(TARGET daubery_host_remote_pixels)
  daubery_add_test(remote_pixel_block_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/pixels_blocks_test.cpp
    LIBS daubery_host_remote_pixels)
endif()
if(TARGET daubery_host_remote)
  daubery_add_test(remote_color_cache_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/output_color_cache_test.cpp
    LIBS daubery_host_remote Qt5::Core)
endif()
