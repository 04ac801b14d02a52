# The stand-alone host adapter: the table of opened files, the pixel
# services over the current file, selection, thumbnails and the parent
# application. Qt Core, Gui and Concurrent; no widgets.
add_library(daubery_standalone_host STATIC
  ${CMAKE_CURRENT_LIST_DIR}/parent_application.cpp
  ${CMAKE_CURRENT_LIST_DIR}/standalone_host_adapter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/standalone_loading.cpp
  ${CMAKE_CURRENT_LIST_DIR}/standalone_pixels.cpp
)
set_target_properties(daubery_standalone_host PROPERTIES AUTOMOC ON)
target_include_directories(daubery_standalone_host PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(daubery_standalone_host
  PUBLIC daubery_host_interface daubery_imageio daubery_image daubery_params daubery_filter
         daubery_notifier Qt5::Core Qt5::Gui Qt5::Concurrent)
if(TARGET daubery_display_color)
  target_link_libraries(daubery_standalone_host PRIVATE daubery_display_color)
  target_compile_definitions(daubery_standalone_host PRIVATE DAUBERY_HAVE_DISPLAY_COLOR)
endif()
