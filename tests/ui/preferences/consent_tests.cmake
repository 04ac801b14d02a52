# The consent question and the machine report, offscreen, over generated
# /proc and /sys trees and the fake screens and clock.
find_package(Qt5 5.15 REQUIRED COMPONENTS Widgets Test)

daubery_add_test(ui_consent_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/consent_dialog_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/machine_report_test.cpp
  LIBS daubery_ui_consent daubery_test_support daubery_test_support_widgets Qt5::Widgets Qt5::Test)

# The program's dialogs on a filter window, with the window's test support.
if(TARGET daubery_ui_window_dialogs AND TARGET daubery_test_window)
  daubery_add_test(ui_window_dialogs_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_dialogs_test.cpp
    LIBS daubery_ui_window_dialogs daubery_test_window daubery_test_support daubery_test_host
      daubery_test_net
      daubery_registered_media_main Qt5::Widgets)
  add_dependencies(ui_window_dialogs_tests factory_textures daubery_factory_presets)
endif()

# The offscreen screen and fontconfig's configuration outlive the window's
# tests (WidgetTestApp brings the same list to the others).
if(DAUBERY_SANITIZE AND TARGET ui_window_dialogs_tests)
  target_sources(ui_window_dialogs_tests PRIVATE ${PROJECT_SOURCE_DIR}/src/app/sanitizer_suppressions.cpp)
endif()
