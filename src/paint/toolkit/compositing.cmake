# Masked blending, compositing, photorealism blends and paper grain.
target_sources(daubery_toolkit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/masked_blending.cpp
  ${CMAKE_CURRENT_LIST_DIR}/photorealism.cpp
)
