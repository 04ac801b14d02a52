target_sources(daubery_toolkit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/media_helpers.cpp
)
