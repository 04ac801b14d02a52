# Poisson-disc seeds and the fill strokes placed on them.
target_sources(daubery_toolkit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/fill_strokes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/poisson_seeds.cpp
)
