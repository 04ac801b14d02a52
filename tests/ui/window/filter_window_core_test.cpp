// The filter window's construction and its small operations.
#include <gtest/gtest.h>

#include <QTimer>

#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "services/settings_sandbox.h"
#include "services/test_clock.h"
#include "window/test_filter_window.h"
#include "window/window_test_application.h"

namespace {

class FilterWindowCoreTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { WindowTestApp(); }
  void SetUp() override { general_ = CreateGeneralFilter(&host_, 0); }
  void TearDown() override { DestroyGeneralFilter(general_); }

  SettingsSandbox sandbox_;
  TestClock clock_;
  InMemoryHostAdapter host_;
  IGeneralFilter* general_ = nullptr;
};

TEST_F(FilterWindowCoreTest, StartsWithTheStatedMembers) {
  clock_.Advance(5000);
  TestFilterWindow window;
  EXPECT_EQ(window.objectName(), QStringLiteral("FilterWindow"));
  EXPECT_TRUE(window.acceptDrops());
  EXPECT_EQ(window.WindowResult(), 1);
  EXPECT_FALSE(window.IsPreviewDone());
  EXPECT_EQ(window.quickPassDelay, 10);
  EXPECT_EQ(window.fullPassDelay, 500);
  EXPECT_TRUE(window.quickPassEmitted);
  EXPECT_TRUE(window.fullPassEmitted);
  EXPECT_TRUE(window.zoomIsFit);
  EXPECT_EQ(window.undoPosition, -1);
  EXPECT_TRUE(window.tooltipsEnabled);
  // An hour before construction on the monotonic clock.
  EXPECT_EQ(window.lastAutoSwitch, 5000 - 3600 * 1000);
  ASSERT_TRUE(window.redrawTimer->isActive());
  EXPECT_EQ(window.redrawTimer->interval(), 10);
  EXPECT_EQ(window.redrawClock.ElapsedMs(), 0);
  ASSERT_TRUE(window.placeholderImage);
  EXPECT_EQ(window.placeholderImage->Width(), 50);
  EXPECT_EQ(window.placeholderImage->Height(), 50);
  EXPECT_EQ(window.placeholderImage->format.totalChannels, 3);
  EXPECT_EQ(*window.placeholderImage->PixelAddress(49, 49), 0);
}

}  // namespace
