# The preset browser's scene with 1,000 presets in 40 categories: one layout
# of the categories (run at every animation frame) and one search keystroke.
find_package(Qt5 5.15 REQUIRED COMPONENTS Widgets)
add_executable(browser_bench ${CMAKE_CURRENT_LIST_DIR}/browser_bench.cpp)
target_link_libraries(browser_bench PRIVATE daubery_ui_presets daubery_ui_artwork daubery_test_host
  daubery_test_support Qt5::Widgets benchmark::benchmark)
