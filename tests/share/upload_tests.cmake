# The upload body and the reply reader of the photo service's client, and
# one upload through it to a local fake server.
daubery_add_test(share_upload_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/qt_flickr_upload_test.cpp ${CMAKE_CURRENT_LIST_DIR}/qt_flickr_reply_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qt_flickr_upload_wire_test.cpp
  LIBS daubery_share daubery_test_net daubery_test_support Qt5::Network Qt5::Core)
