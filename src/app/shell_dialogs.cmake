# The application shell's small dialogs and window utilities: the batch
# progress dialog, the about box, the unsaved-changes query and the product
# version. Widgets; the core links none of it.
find_package(Qt5 5.15 REQUIRED COMPONENTS Widgets)

add_library(daubery_shell_dialogs STATIC
  ${CMAKE_CURRENT_LIST_DIR}/about_box.cpp
  ${CMAKE_CURRENT_LIST_DIR}/batch_progress_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unsaved_changes.cpp
  # Stand-in logos and credits of our own.
  ${CMAKE_CURRENT_LIST_DIR}/shell_dialogs.qrc
)
set_target_properties(daubery_shell_dialogs PROPERTIES AUTOMOC ON AUTORCC ON)
target_include_directories(daubery_shell_dialogs PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(daubery_shell_dialogs PUBLIC
  daubery_app_base daubery_host_interface daubery_params Qt5::Widgets)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/unsaved_changes.cpp PROPERTIES
  COMPILE_DEFINITIONS "DAUBERY_PRODUCT_VERSION=\"${PROJECT_VERSION}\"")
