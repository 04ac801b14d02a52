# The render delegates and the file-list render, over the pass-through test
# medium of the render tests and image files the tests write themselves.
daubery_add_test(render_delegates_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/render_delegates_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/file_list_render_test.cpp
  LIBS daubery_render_delegates daubery_test_media daubery_render_stages daubery_imageio_fixtures Qt5::Core)
target_link_libraries(render_delegates_tests PRIVATE daubery_registered_media_main)
