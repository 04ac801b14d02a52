// The effect window builds and shows offscreen with the in-memory host.
#include "effect_window_fixture.h"

namespace {

TEST_F(EffectWindowTest, BuildsAndShowsOffscreen) {
  TestDauberyDialog& window = BuildShown();
  EXPECT_TRUE(window.controlsBuilt);
  EXPECT_EQ(window.quickPassDelay, 10);
  EXPECT_EQ(window.fullPassDelay, 300);
}

}  // namespace
