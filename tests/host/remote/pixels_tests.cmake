# The remote adapter's pixel, output and colour tests. The link ones run the
# adapter here against a scripted plug-in in a forked child.
if(TARGET daubery_host_remote_pixels)
  daubery_add_test(remote_pixel_block_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/pixels_blocks_test.cpp
    LIBS daubery_host_remote_pixels)
endif()
if(TARGET daubery_host_remote)
  find_package(Qt5 5.15 REQUIRED COMPONENTS Test)
  add_library(daubery_test_pixels_peer STATIC
    ${CMAKE_CURRENT_LIST_DIR}/pixels_peer.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/ipc/forked_peer.cpp)
  target_include_directories(daubery_test_pixels_peer PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(daubery_test_pixels_peer PUBLIC daubery_ipc daubery_image_core)

  daubery_add_test(remote_color_cache_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/output_color_cache_test.cpp
    LIBS daubery_host_remote Qt5::Core)
  daubery_add_test(remote_pixels_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/pixels_adapter_test.cpp
    LIBS daubery_host_remote daubery_test_pixels_peer daubery_test_support Qt5::Test Qt5::Concurrent)
  daubery_add_test(remote_output_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/output_adapter_test.cpp
    LIBS daubery_host_remote daubery_test_pixels_peer daubery_test_support Qt5::Test)
endif()
