# The wire records and parameter block, and the endpoints across forked peers.
daubery_add_test(ipc_wire_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/wire_records_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/wire_parameter_block_test.cpp
  LIBS daubery_ipc)

daubery_add_test(ipc_endpoint_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/endpoint_link_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/endpoint_process_watch_test.cpp
  LIBS daubery_test_ipc)
