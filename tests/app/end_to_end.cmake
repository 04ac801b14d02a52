# The real program run as a process on generated photos: command-line
# renders of every medium that paints, bad files and command lines, and the
# hand-over of a second start's files to the running instance. Waits for the
# program target; the brushes, papers and presets are drawn into the build
# tree's data folder, where the program finds them.
if(TARGET daubery)
  # The program with a stand-in window that prints the files it receives.
  add_executable(end_to_end_window_probe ${CMAKE_CURRENT_LIST_DIR}/end_to_end_window_probe.cpp)
  target_link_libraries(end_to_end_window_probe PRIVATE daubery_application)

  daubery_add_test(app_end_to_end_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/end_to_end_support.cpp
      ${CMAKE_CURRENT_LIST_DIR}/end_to_end_render_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/end_to_end_reports_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/end_to_end_bad_input_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/end_to_end_save_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/end_to_end_single_instance_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/end_to_end_user_preset_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/end_to_end_import_test.cpp
    LIBS daubery_imageio daubery_imageio_fixtures daubery_image daubery_command_line
      daubery_preset_store daubery_test_presets daubery_test_host daubery_test_support_widgets
      daubery_test_net daubery_filter Qt5::Core)
  # The catalogue's save runs in this process, through a filter with the media.
  target_link_libraries(app_end_to_end_tests PRIVATE daubery_registered_media_main)
  add_dependencies(app_end_to_end_tests daubery end_to_end_window_probe factory_textures
    daubery_factory_presets)
  target_compile_definitions(app_end_to_end_tests PRIVATE
    DAUBERY_EXECUTABLE="$<TARGET_FILE:daubery>"
    DAUBERY_DATA_FOLDER="${CMAKE_BINARY_DIR}/data"
    DAUBERY_WINDOW_PROBE="$<TARGET_FILE:end_to_end_window_probe>")
endif()

# The program as the plug-in's engine, driven by a scripted plug-in in a
# forked child that starts it.
if(TARGET daubery AND TARGET daubery_host_remote)
  daubery_add_test(server_end_to_end_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/end_to_end_support.cpp
      ${CMAKE_CURRENT_LIST_DIR}/end_to_end_server_test.cpp
    LIBS daubery_test_ipc daubery_host_remote daubery_ipc daubery_imageio daubery_imageio_fixtures daubery_image
      daubery_command_line daubery_preset_store daubery_test_support daubery_filter Qt5::Core)
  # The reference render runs in this process, through a filter with the media.
  target_link_libraries(server_end_to_end_tests PRIVATE daubery_registered_media_main)
  add_dependencies(server_end_to_end_tests daubery factory_textures daubery_factory_presets)
  target_compile_definitions(server_end_to_end_tests PRIVATE
    DAUBERY_EXECUTABLE="$<TARGET_FILE:daubery>"
    DAUBERY_DATA_FOLDER="${CMAKE_BINARY_DIR}/data")
endif()
