# Stroke detail maps (edge suppression and linking) and the curved edge strokes.
target_sources(daubery_toolkit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/stroke_detail_maps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/edge_strokes.cpp
)
# The maps are linked in bands of rows on the image library's pool.
target_link_libraries(daubery_toolkit PUBLIC daubery_image)
