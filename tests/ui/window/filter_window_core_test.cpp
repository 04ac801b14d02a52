// The filter window's construction and its small operations.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTimer>

#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "services/settings_sandbox.h"
#include "services/test_clock.h"
#include "window/test_filter_window.h"
#include "window/window_test_application.h"

namespace {

// Checks a new filter window: its starting values, the order of its preparation steps, its modal
// state and the width it grants the settings browser. The members shared by the tests are built
// before SetUp runs, so the settings sandbox and the test clock are in place before a window can
// read a setting or the time. SetUp then creates the general filter on the in-memory host, and
// TearDown destroys it. The tests hold their window as a local, which is gone by the time the
// filter is destroyed.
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
  // Moves the clock off zero, so that the expected last switch, 5000 - 3600000 = -3595000, can
  // only come from the time of construction.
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

// The preparation's steps as the virtual operations see them.
class PreparationWindow : public TestFilterWindow {
 public:
  // The overrides record their name without calling the base, so the test sees the order alone and
  // no real layout is built.
  QStringList steps;
  void BuildUI() override { steps << QStringLiteral("BuildUI"); }
  void RestoreWindowState() override { steps << QStringLiteral("RestoreWindowState"); }
  void UpdateWindowTitle() override { steps << QStringLiteral("UpdateWindowTitle"); }
};

TEST_F(FilterWindowCoreTest, PreparationBuildsRestoresAndTitlesInThatOrder) {
  PreparationWindow window;
  window.PrepareFilterWindow();
  EXPECT_EQ(window.steps, (QStringList{QStringLiteral("BuildUI"), QStringLiteral("RestoreWindowState"),
                                       QStringLiteral("UpdateWindowTitle")}));
}

TEST_F(FilterWindowCoreTest, TooltipsFollowTheStoredSetting) {
  // Has to be stored before the window exists, because the flag is checked straight after
  // construction.
  QSettings().setValue(QStringLiteral("FilterDialog/TooltipsEnabled"), false);
  TestFilterWindow window;
  EXPECT_FALSE(window.tooltipsEnabled);
}

TEST_F(FilterWindowCoreTest, TheStartUpOpenDialogCountsAsAModalStep) {
  struct Case {
    bool modalBusy;
    bool startupOpen;
    bool busy;
  };
  const Case cases[] = {
      {false, false, false},
      {true, false, true},
      {false, true, true},
      {true, true, true},
  };
  TestFilterWindow window;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "modalBusy " << c.modalBusy << " startup " << c.startupOpen);
    window.SetModalBusy(c.modalBusy);
    window.SetStartupOpen(c.startupOpen);
    // The window is busy when either flag is set; both flags are set again for each case because
    // one window serves them all.
    EXPECT_EQ(window.IsModalBusy(), c.busy);
  }
}

TEST_F(FilterWindowCoreTest, TheBrowserMayTakeWhatThePreviewAndTheRightPaneLeave) {
  TestFilterWindow window;
  QWidget view;
  view.setMinimumWidth(300);
  window.previewFake.view = &view;
  window.resize(1400, 700);
  // With a right pane of width R, the browser may take 1400 - R - 300 - 150 = 950 - R.
  EXPECT_EQ(window.MaxSettingsPaneWidth(), 1400 - window.RightPaneWidth() - 300 - 150);
}

}  // namespace
