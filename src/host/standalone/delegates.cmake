# The render delegates and the file-list final render: a batch of opened
# images rendered at full resolution and saved, through IHostAdapter only.
add_library(daubery_render_delegates STATIC
  ${CMAKE_CURRENT_LIST_DIR}/file_list_render.cpp
  ${CMAKE_CURRENT_LIST_DIR}/render_delegates.cpp
)
set_target_properties(daubery_render_delegates PROPERTIES AUTOMOC ON)
target_include_directories(daubery_render_delegates PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(daubery_render_delegates PUBLIC
  daubery_host_interface daubery_imageio daubery_image daubery_params daubery_filter
  daubery_render_pipeline daubery_notifier Qt5::Core)
