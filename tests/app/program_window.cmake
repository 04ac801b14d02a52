# The program's main window as the application object makes it, through
# the window factory the program installs.
find_package(Qt5 5.15 REQUIRED COMPONENTS Widgets)

daubery_add_test(app_program_window_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/program_window_test.cpp
  LIBS daubery_program_window daubery_ui_window daubery_ui_effect_window daubery_ui_window_dialogs
    daubery_app_base
    daubery_test_support
    daubery_test_support_widgets Qt5::Widgets)
if(DAUBERY_SANITIZE)
  target_sources(app_program_window_tests PRIVATE
    ${PROJECT_SOURCE_DIR}/src/app/sanitizer_suppressions.cpp)
endif()
