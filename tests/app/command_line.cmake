daubery_add_test(command_line_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/command_line_test.cpp
  LIBS daubery_command_line Qt5::Core)
