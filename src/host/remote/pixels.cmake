# The remote adapter's pixel and colour pieces that need no link: tile
# plans, payload copies, the 8-bit source copy and the colour cache.
add_library(daubery_host_remote_pixels STATIC
  ${CMAKE_CURRENT_LIST_DIR}/color_cache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pixel_blocks.cpp
)
target_include_directories(daubery_host_remote_pixels PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(daubery_host_remote_pixels PUBLIC daubery_host_interface daubery_image_core Qt5::Core)
