# The upload dialog's render and upload queue.
find_package(Qt5 5.15 REQUIRED COMPONENTS Widgets Network)
daubery_add_test(share_queue_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/queue_steps_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/queue_dialog_test.cpp
  LIBS daubery_ui_share daubery_share daubery_test_host daubery_test_media daubery_test_net
       daubery_test_support_widgets daubery_filter daubery_imageio Qt5::Widgets Qt5::Network)
