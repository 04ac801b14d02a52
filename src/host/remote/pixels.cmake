# The pure pieces of the remote adapter's pixel traffic (tile plans,
# payload copies, the 8-bit source copy, the local grey conversions),
# apart so that their tests need no link.
add_library(daubery_host_remote_pixels STATIC ${CMAKE_CURRENT_LIST_DIR}/pixel_blocks.cpp)
target_include_directories(daubery_host_remote_pixels PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(daubery_host_remote_pixels PUBLIC daubery_image_core)
if(TARGET daubery_host_remote)
  target_link_libraries(daubery_host_remote PUBLIC daubery_host_remote_pixels)
endif()
