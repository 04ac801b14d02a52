# The application object and the main routine: pure pieces in process, the
# start-up, teardown and failure paths in processes of their own (the probe
# and the program itself).
find_package(Qt5 5.15 REQUIRED COMPONENTS Widgets Concurrent)

add_executable(application_probe ${CMAKE_CURRENT_LIST_DIR}/application_probe.cpp)
set_target_properties(application_probe PROPERTIES AUTOMOC ON)
if(DAUBERY_SANITIZE)
  target_sources(application_probe PRIVATE ${PROJECT_SOURCE_DIR}/src/app/sanitizer_suppressions.cpp)
endif()
target_link_libraries(application_probe PRIVATE daubery_application Qt5::Concurrent)

daubery_add_test(application_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/application_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/application_process_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/settings_file_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/final_render_report_test.cpp
  LIBS daubery_application daubery_reports daubery_test_host daubery_test_net daubery_test_support
    Qt5::Widgets)
target_link_libraries(application_tests PRIVATE daubery_registered_media_main)
add_dependencies(application_tests application_probe daubery)
target_compile_definitions(application_tests PRIVATE
  DAUBERY_APPLICATION_PROBE="$<TARGET_FILE:application_probe>"
  DAUBERY_PROGRAM="$<TARGET_FILE:daubery>"
  DAUBERY_BUILD_DATA_DIR="${CMAKE_BINARY_DIR}/data")

# A translation of one text, for the loading test.
if(DAUBERY_LRELEASE)
  set(probe_qm ${CMAKE_CURRENT_BINARY_DIR}/translation_probe/Probe_de.qm)
  add_custom_command(
    OUTPUT ${probe_qm}
    COMMAND ${DAUBERY_LRELEASE} -silent ${CMAKE_CURRENT_LIST_DIR}/data/probe_de.ts -qm ${probe_qm}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/data/probe_de.ts
    VERBATIM)
  add_custom_target(application_test_translation DEPENDS ${probe_qm})
  add_dependencies(application_tests application_test_translation)
  target_compile_definitions(application_tests PRIVATE
    DAUBERY_TEST_TRANSLATION_DIR="${CMAKE_CURRENT_BINARY_DIR}/translation_probe")
endif()

# The application object as the plug-in's engine, over a fake remote adapter.
daubery_add_test(server_mode_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/server_mode_test.cpp
  LIBS daubery_application daubery_test_host daubery_test_support Qt5::Widgets)
target_link_libraries(server_mode_tests PRIVATE daubery_registered_media_main)
if(DAUBERY_SANITIZE)
  target_sources(server_mode_tests PRIVATE ${PROJECT_SOURCE_DIR}/src/app/sanitizer_suppressions.cpp)
endif()
add_dependencies(server_mode_tests factory_textures daubery_factory_presets)
target_compile_definitions(server_mode_tests PRIVATE DAUBERY_BUILD_DATA_DIR="${CMAKE_BINARY_DIR}/data")
