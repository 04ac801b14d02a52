# The steps the textured-brush media share, and the opening of every
# medium's set-up run.
daubery_add_test(media_brush_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/brush_media_setup_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/medium_setup_run_test.cpp
  LIBS daubery_media_common Qt5::Core Qt5::Gui)

# Failed brush and paper loads against their result codes. Its own
# executable: it replaces the global operator new.
daubery_add_test(media_brush_load_failure_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/brush_load_failure_test.cpp
    ${PROJECT_SOURCE_DIR}/tests/image/failing_allocation.cpp
  LIBS daubery_media_common Qt5::Core Qt5::Gui)
