# Poisson-disc seeds over a 12-megapixel area against a plain Bridson sampler.
add_executable(seeds_bench ${CMAKE_CURRENT_LIST_DIR}/seeds_bench.cpp)
target_link_libraries(seeds_bench PRIVATE daubery_toolkit benchmark::benchmark benchmark::benchmark_main)
