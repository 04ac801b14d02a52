# The preferences' transparency brush as the preview asks for it on every
# paint, at the largest grid size.
find_package(Qt5 5.15 REQUIRED COMPONENTS Widgets)
add_executable(preferences_bench ${CMAKE_CURRENT_LIST_DIR}/preferences_bench.cpp)
target_link_libraries(preferences_bench PRIVATE daubery_ui_preferences daubery_test_support
  daubery_params Qt5::Widgets benchmark::benchmark)
