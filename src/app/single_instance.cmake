# Single-instance hand-over of the stand-alone program: a later start hands
# its file list to the running instance. QtCore only.
add_library(daubery_single_instance STATIC
  ${CMAKE_CURRENT_LIST_DIR}/single_instance.cpp
)
set_target_properties(daubery_single_instance PROPERTIES AUTOMOC ON)
target_include_directories(daubery_single_instance PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(daubery_single_instance PUBLIC Qt5::Core)
