# The test side of the media's render driver (the main of the executables
# that render through it, and the shared test helpers' include path), and
# the tests of the tile-task frame and the tile finishing.
add_library(daubery_media_test_support STATIC ${CMAKE_CURRENT_LIST_DIR}/render_driver_main.cpp)
target_include_directories(daubery_media_test_support PUBLIC ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(daubery_media_test_support PUBLIC
  daubery_test_render_driver daubery_filter daubery_render_stages GTest::gtest Qt5::Core Qt5::Concurrent)

daubery_add_test(media_frame_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tile_finishing_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tile_task_test.cpp
  LIBS daubery_media daubery_media_test_support Qt5::Core)
