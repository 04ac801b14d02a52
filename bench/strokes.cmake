# Brush dabs and Bezier ribbons drawn by the toolkit's raster operations.
add_executable(strokes_bench ${CMAKE_CURRENT_LIST_DIR}/strokes_bench.cpp)
target_link_libraries(strokes_bench PRIVATE daubery_toolkit benchmark::benchmark benchmark::benchmark_main)
