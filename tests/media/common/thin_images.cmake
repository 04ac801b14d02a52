# Thin pictures through every kind of medium: memory that follows the pixel
# count, and out of memory when too little is given. Its own executable: it
# replaces the global operator new with an allocation meter.
daubery_add_test(media_thin_image_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/thin_image_memory_test.cpp
  LIBS daubery_media daubery_media_test_support Qt5::Core)
add_dependencies(media_thin_image_tests factory_textures)
