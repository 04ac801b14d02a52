# Feature fields: edge strength, stroke orientation, gradient magnitude,
# luminance, and the copy and tone curve their callers share.
target_sources(daubery_toolkit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/feature_fields.cpp
)
# The orientation tensor is smoothed with the multirate blur; large fields
# are walked in bands on the image library's pool.
target_link_libraries(daubery_toolkit PUBLIC daubery_analysis daubery_image)
