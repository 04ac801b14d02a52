# Pixels through the plug-in link: a 12-megapixel source fetched by the
# remote adapter from a scripted plug-in in a forked child, 8- and 16-bit,
# against a memcpy of the same bytes; a final render through the link
# against the same render in process.
if(TARGET daubery_host_remote AND TARGET daubery_test_ipc AND TARGET daubery_test_support)
  add_executable(link_bench
    ${CMAKE_CURRENT_LIST_DIR}/link_bench.cpp
    ${PROJECT_SOURCE_DIR}/tests/host/remote/pixels_peer.cpp)
  target_include_directories(link_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/tests/host/remote)
  target_link_libraries(link_bench PRIVATE daubery_host_remote daubery_test_ipc daubery_test_support daubery_filter
    daubery_media Qt5::Core benchmark::benchmark)
endif()
