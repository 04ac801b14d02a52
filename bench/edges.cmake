# Stroke detail maps against cv::Canny on the same gradient.
add_executable(edges_bench ${CMAKE_CURRENT_LIST_DIR}/edges_bench.cpp)
target_link_libraries(edges_bench PRIVATE daubery_toolkit benchmark::benchmark benchmark::benchmark_main)
if(DAUBERY_BENCH_OPENCV)
  target_compile_definitions(edges_bench PRIVATE DAUBERY_BENCH_OPENCV=1)
  target_include_directories(edges_bench PRIVATE ${OpenCV_INCLUDE_DIRS})
  target_link_libraries(edges_bench PRIVATE ${OpenCV_LIBS})
endif()
