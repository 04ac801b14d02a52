# The import's result window and entry, with generated presets of the
# previous version in the settings sandbox.
target_sources(ui_preferences_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/preset_import_window_test.cpp)
target_link_libraries(ui_preferences_tests PRIVATE
  daubery_test_support_widgets daubery_registered_media_main)
