# Poisson-disc seeds, the fill strokes placed on them and their narrowing over detail.
target_sources(daubery_toolkit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/detail_narrowing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fill_strokes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/summed_area.cpp
  ${CMAKE_CURRENT_LIST_DIR}/poisson_seeds.cpp
)
