# Display colour correction; the provider test starts its own Xvfb.
find_package(PkgConfig REQUIRED)
pkg_check_modules(DAUBERY_DISPLAY_TEST_LCMS REQUIRED IMPORTED_TARGET lcms2)
pkg_check_modules(DAUBERY_DISPLAY_TEST_XCB REQUIRED IMPORTED_TARGET xcb)

daubery_add_test(display_color_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/display_color_test.cpp
  LIBS daubery_display_color PkgConfig::DAUBERY_DISPLAY_TEST_LCMS PkgConfig::DAUBERY_DISPLAY_TEST_XCB)
