target_sources(toolkit_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/brush_texture_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/canvas_texture_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/noise_field_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/texture_files_test.cpp
)
# The factory textures are drawn by the build before these tests read them.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/texture_files_test.cpp PROPERTIES
  COMPILE_DEFINITIONS "DAUBERY_TEXTURE_DATA_DIR=\"${CMAKE_BINARY_DIR}/data\"")
add_dependencies(toolkit_tests factory_textures)
