# The application object's base in process: its own QApplication, with the
# settings in a sandbox.
find_package(Qt5 5.15 REQUIRED COMPONENTS Widgets)

daubery_add_test(app_base_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/base_application_test.cpp
  LIBS daubery_app_base daubery_test_support Qt5::Widgets)
# A main window loads fonts, whose configuration fontconfig never frees.
if(DAUBERY_SANITIZE)
  target_sources(app_base_tests PRIVATE ${PROJECT_SOURCE_DIR}/src/app/sanitizer_suppressions.cpp)
endif()
