# The tile-task frame of the stroke media and their tile finishing.
target_sources(daubery_media_common PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/medium_tile_task.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stroke_costs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tile_finishing.cpp
)
