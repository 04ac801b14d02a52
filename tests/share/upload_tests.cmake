# The upload body and the reply reader of the photo service's client.
daubery_add_test(share_upload_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/qt_flickr_upload_test.cpp ${CMAKE_CURRENT_LIST_DIR}/qt_flickr_reply_test.cpp
  LIBS daubery_share Qt5::Core)
