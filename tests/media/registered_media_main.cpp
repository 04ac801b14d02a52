// The test main of every suite that renders through a filter: the media are
// registered by the program, so the test program registers them too.
#include <gtest/gtest.h>

#include "media/media_registry.h"

int main(int argc, char** argv) {
  RegisterMedia();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
