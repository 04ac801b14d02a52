# The drawing media's shared chain: stroke set-ups, pixel compositing, tile
# finishing and the tile-task frame with their layers.
daubery_add_test(media_drawing_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/drawing_compositing_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/drawing_finishing_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/drawing_stroke_setup_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/drawing_tile_task_test.cpp
  LIBS daubery_media daubery_media_test_support Qt5::Core)
