# One usage report of 1,000 entries: built in memory, and collected and
# written to a file by the reporter.
add_executable(reports_bench ${CMAKE_CURRENT_LIST_DIR}/reports_bench.cpp)
target_link_libraries(reports_bench PRIVATE daubery_reports daubery_test_net daubery_test_support
  Qt5::Core benchmark::benchmark)
