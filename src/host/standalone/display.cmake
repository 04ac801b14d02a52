# Display colour correction (LittleCMS) and the X11 display-profile provider.
find_package(PkgConfig REQUIRED)
pkg_check_modules(DAUBERY_DISPLAY_LCMS REQUIRED IMPORTED_TARGET lcms2)
pkg_check_modules(DAUBERY_DISPLAY_XCB REQUIRED IMPORTED_TARGET xcb)

add_library(daubery_display_color STATIC
  ${CMAKE_CURRENT_LIST_DIR}/display_color.cpp
  ${CMAKE_CURRENT_LIST_DIR}/display_profile_x11.cpp)
target_include_directories(daubery_display_color PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(daubery_display_color
  PUBLIC daubery_image_core Qt5::Core
  PRIVATE Qt5::Concurrent PkgConfig::DAUBERY_DISPLAY_LCMS PkgConfig::DAUBERY_DISPLAY_XCB)
