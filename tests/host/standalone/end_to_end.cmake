# The stand-alone program's batch render end to end: the real adapter, the
# save delegate and the real media with the textures the build draws.
daubery_add_test(standalone_render_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/oil_paint_list_test.cpp
  LIBS daubery_standalone_host daubery_render_delegates daubery_filter daubery_imageio_fixtures Qt5::Core)
add_dependencies(standalone_render_tests factory_textures)
target_link_libraries(standalone_render_tests PRIVATE daubery_registered_media_main)
