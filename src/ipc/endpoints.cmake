# The plug-in link's wire records and parameter block, and the endpoints
# over the channel primitives; part of daubery_ipc (libc and libstdc++ only).
target_sources(daubery_ipc PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/process_watch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/proxy_base.cpp
  ${CMAKE_CURRENT_LIST_DIR}/proxy_channel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wire/messages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wire/parameter_block.cpp
)
