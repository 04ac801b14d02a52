# The steps the textured-brush media share, and the opening of every
# medium's set-up run.
daubery_add_test(media_brush_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/brush_media_setup_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/medium_setup_run_test.cpp
  LIBS daubery_media_common Qt5::Core Qt5::Gui)
