# The mask painter over a 12-megapixel photo in a 1920 x 1080 view: a
# mouse move of a stroke with the item's repaint, and the overlay rebuild
# after a zoom change. Offscreen.
find_package(Qt5 5.15 REQUIRED COMPONENTS Widgets)
add_executable(mask_paint_bench ${CMAKE_CURRENT_LIST_DIR}/mask_paint_bench.cpp)
target_link_libraries(mask_paint_bench PRIVATE daubery_ui_masks daubery_test_host daubery_test_support
  daubery_filter Qt5::Widgets benchmark::benchmark)
