# The photo upload's multipart body built from a 1 MiB and a 20 MiB file.
add_executable(share_upload_bench ${CMAKE_CURRENT_LIST_DIR}/share_upload_bench.cpp)
target_link_libraries(share_upload_bench PRIVATE daubery_share Qt5::Core benchmark::benchmark)
