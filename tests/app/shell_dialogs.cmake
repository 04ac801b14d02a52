find_package(Qt5 5.15 REQUIRED COMPONENTS Widgets Test)

daubery_add_test(shell_dialogs_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/about_box_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/batch_progress_dialog_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/unsaved_changes_test.cpp
  LIBS daubery_shell_dialogs daubery_filter daubery_test_support_widgets Qt5::Widgets Qt5::Test)
target_compile_definitions(shell_dialogs_tests PRIVATE
  DAUBERY_TEST_PRODUCT_VERSION="${PROJECT_VERSION}")
target_link_libraries(shell_dialogs_tests PRIVATE daubery_registered_media_main)
