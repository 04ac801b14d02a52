# The command line and file arguments of the application shell: parsed into
# a record the application object acts on. QtCore only, no widgets.
add_library(daubery_command_line STATIC
  ${CMAKE_CURRENT_LIST_DIR}/command_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_line_presets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_arguments.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_names.cpp
)
target_include_directories(daubery_command_line PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(daubery_command_line PUBLIC daubery_params Qt5::Core)
