# The upload dialog's render and upload queue.
daubery_add_test(share_queue_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/queue_steps_test.cpp
          ${PROJECT_SOURCE_DIR}/src/ui/share/to_flickr_steps.cpp
  LIBS daubery_share Qt5::Core)
