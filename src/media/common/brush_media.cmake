# What the textured-brush media share: the brush table
# and set-up steps, the reach of their dabs, and the blurred source of the
# photorealism blend.
target_sources(daubery_media_common PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/blurred_source.cpp
  ${CMAKE_CURRENT_LIST_DIR}/brush_media_setup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dab_reach.cpp
)
