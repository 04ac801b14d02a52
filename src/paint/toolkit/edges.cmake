# Stroke detail maps (edge suppression and linking) and the curved edge strokes.
target_sources(daubery_toolkit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/stroke_detail_maps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/edge_strokes.cpp
)
