# Started twice by single_instance_tests to hand files from one process to another.
add_executable(single_instance_probe ${CMAKE_CURRENT_LIST_DIR}/single_instance_probe.cpp)
target_link_libraries(single_instance_probe PRIVATE daubery_single_instance Qt5::Core)

daubery_add_test(single_instance_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/single_instance_test.cpp
  LIBS daubery_single_instance Qt5::Core)
add_dependencies(single_instance_tests single_instance_probe)
target_compile_definitions(single_instance_tests PRIVATE
  DAUBERY_SINGLE_INSTANCE_PROBE="$<TARGET_FILE:single_instance_probe>")
