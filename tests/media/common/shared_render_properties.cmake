# The render properties every medium shares, over one row per medium; each
# medium's folder holds its row.
set(_media_dir ${CMAKE_CURRENT_LIST_DIR}/..)
daubery_add_test(media_shared_render_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/all_media_test_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shared_render_properties_test.cpp
    ${_media_dir}/colorpencil/color_pencil_render_row.cpp
    ${_media_dir}/comics/comics_render_row.cpp
    ${_media_dir}/impasto/impasto_render_row.cpp
    ${_media_dir}/ink/ink_render_row.cpp
    ${_media_dir}/paint/paint_render_row.cpp
    ${_media_dir}/pastel/pastel_render_row.cpp
    ${_media_dir}/pointillism/pointillism_render_row.cpp
    ${_media_dir}/sketch/sketch_render_row.cpp
    ${_media_dir}/stylize/stylize_render_row.cpp
    ${_media_dir}/watercolor/watercolor_render_row.cpp
  LIBS daubery_media daubery_media_test_support Qt5::Core Qt5::Gui)
# The renders read the brushes and papers the build draws.
target_compile_definitions(media_shared_render_tests PRIVATE "DAUBERY_TEXTURE_DATA_DIR=\"${CMAKE_BINARY_DIR}/data\"")
add_dependencies(media_shared_render_tests factory_textures)
unset(_media_dir)
