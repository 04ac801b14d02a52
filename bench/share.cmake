# The photo upload's multipart body built from a 1 MiB and a 20 MiB file.
add_executable(share_upload_bench ${CMAKE_CURRENT_LIST_DIR}/share_upload_bench.cpp)
target_link_libraries(share_upload_bench PRIVATE daubery_share Qt5::Core benchmark::benchmark)

# Three 12-megapixel photographs uploaded through a local fake service,
# against their renders alone.
if(TARGET daubery_test_net AND TARGET daubery_test_host AND TARGET daubery_test_support_widgets)
  add_executable(share_batch_bench ${CMAKE_CURRENT_LIST_DIR}/share_batch_bench.cpp)
  target_link_libraries(share_batch_bench PRIVATE daubery_ui_share daubery_share daubery_media daubery_filter
    daubery_test_host daubery_test_net daubery_test_support_widgets Qt5::Widgets Qt5::Network benchmark::benchmark)
  add_dependencies(share_batch_bench factory_textures)
endif()
