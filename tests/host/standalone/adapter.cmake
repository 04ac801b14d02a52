set(DAUBERY_STANDALONE_HOST_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/adapter_test_support.cpp
  ${CMAKE_CURRENT_LIST_DIR}/standalone_loading_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/standalone_model_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/standalone_pixels_test.cpp)
set(DAUBERY_STANDALONE_HOST_TEST_LIBS
  daubery_standalone_host daubery_imageio_fixtures Qt5::Core Qt5::Concurrent)
if(TARGET daubery_display_color)
  list(APPEND DAUBERY_STANDALONE_HOST_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/standalone_display_test.cpp)
  list(APPEND DAUBERY_STANDALONE_HOST_TEST_LIBS daubery_display_color)
endif()
daubery_add_test(standalone_host_tests
  SOURCES ${DAUBERY_STANDALONE_HOST_TEST_SOURCES}
  LIBS ${DAUBERY_STANDALONE_HOST_TEST_LIBS})
target_link_libraries(standalone_host_tests PRIVATE daubery_registered_media_main)
