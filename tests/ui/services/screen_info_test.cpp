/*
 * Tests how screens are described and looked up, and how the interface's pixel ratio follows from
 * them. FakeScreenInfo replaces the current screen source while it lives, so the lookup, DPI and
 * ratio functions can be run on made-up layouts, including one with no screen at all. The ratio
 * tests combine it with a scoped high-DPI switch and a fake main window, which together decide the
 * screen and whether its ratio applies. One test reads the application's real screens.
 */
#include <gtest/gtest.h>

#include "services/fake_screen_info.h"
#include "services/scoped_interface_high_dpi.h"
#include "ui/services/main_window_info.h"
#include "ui/services/screen_info.h"
#include "widgets/widget_test_app.h"

namespace {

TEST(FakeScreenInfo, TheScreenAtAPointAcrossTwoScreens) {
  FakeScreenInfo screens(FakeScreenInfo::TwoScreens());
  IScreenInfo& info = CurrentScreenInfo();
  ASSERT_EQ(&info, &screens);
  // The points probe the edges of two adjoining screens. A right or bottom edge is exclusive: x
  // 1919 belongs to the first screen and 1920 to the second, while 4479 is still inside and 4480
  // is not. The second screen is taller, so y 1200 hits it at x 1920 but hits nothing at x 100.
  struct Case {
    QPoint point;
    int index;      // -1: on neither screen
    qreal dpi;      // of the screen answered (the primary one for none)
    qreal ratio;
  } const cases[] = {
      {{0, 0}, 0, 96, 1},        {{1919, 1079}, 0, 96, 1},  {{1920, 0}, 1, 144, 2},
      {{4479, 1439}, 1, 144, 2}, {{1920, 1200}, 1, 144, 2}, {{100, 1200}, -1, 96, 1},
      {{-1, 0}, -1, 96, 1},      {{4480, 0}, -1, 96, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(info.ScreenIndexAt(c.point), c.index) << c.point.x() << "," << c.point.y();
    EXPECT_EQ(info.ScreenAt(c.point).logicalDpi, c.dpi) << c.point.x() << "," << c.point.y();
    EXPECT_EQ(info.ScreenAt(c.point).devicePixelRatio, c.ratio);
  }
  // The available area is 1400 high while the screen itself reaches down to y 1439, so the two
  // rectangles must not be mixed up.
  EXPECT_EQ(info.Screens()[1].availableGeometry, QRect(1920, 0, 2560, 1400));
}

TEST(FakeScreenInfo, DpiRatioAndHighDpiOfThePrimaryScreen) {
  struct Case {
    qreal dpi;
    qreal ratio;
    // Follows the ratio and not the DPI: 144 with ratio 1 is not high DPI, while 120 with ratio
    // 1.5 is.
    bool highDpi;
  } const cases[] = {{96, 1, false}, {120, 1.5, true}, {144, 2, true}, {144, 1, false}};
  FakeScreenInfo screens;
  for (const Case& c : cases) {
    // The second screen always has 96 and 1, so an answer taken from it instead of the primary one
    // would show in the cases that differ.
    screens.SetScreens({FakeScreenInfo::Screen(QRect(0, 0, 800, 600), c.dpi, c.ratio),
                        FakeScreenInfo::Screen(QRect(800, 0, 800, 600), 96, 1)});
    EXPECT_EQ(CurrentScreenInfo().LogicalDpi(), int(c.dpi));
    EXPECT_EQ(CurrentScreenInfo().DevicePixelRatio(), c.ratio);
    EXPECT_EQ(CurrentScreenInfo().IsHighDpiActive(), c.highDpi) << c.dpi;
  }
  // An empty list must not be indexed; the answers fall back to 96 DPI, ratio 1 and index -1.
  screens.SetScreens({});
  EXPECT_EQ(CurrentScreenInfo().LogicalDpi(), 96) << "without a screen";
  EXPECT_EQ(CurrentScreenInfo().ScreenAt({0, 0}).devicePixelRatio, 1);
  EXPECT_EQ(CurrentScreenInfo().ScreenIndexAt({0, 0}), -1);
}

TEST(SystemScreenInfo, ReadsTheApplicationsScreens) {
  WidgetTestApp();
  IScreenInfo* real = &CurrentScreenInfo();
  {
    FakeScreenInfo fake;
    EXPECT_NE(&CurrentScreenInfo(), real);
  }
  ASSERT_EQ(&CurrentScreenInfo(), real);
  const QVector<ScreenDescription> screens = real->Screens();
  ASSERT_FALSE(screens.isEmpty()) << "the offscreen platform has one screen";
  EXPECT_GT(screens.first().logicalDpi, 0);
  EXPECT_EQ(real->ScreenIndexAt(screens.first().geometry.center()), 0);
  EXPECT_FALSE(screens.first().availableGeometry.isEmpty());
}

// A main window whose corner lies where a test says.
class WindowAt : public IMainWindowInfo {
 public:
  // Installs itself and keeps what was installed before, so instances must be destroyed in the
  // reverse order of their creation. The corner is initialised first because members follow their
  // declaration order, and State() already has its value once the object is reachable.
  explicit WindowAt(QPoint corner) : corner_(corner), previous_(SetCurrentMainWindowInfo(this)) {}
  ~WindowAt() override { SetCurrentMainWindowInfo(previous_); }
  MainWindowState State() const override { return MainWindowState{true, false, corner_}; }

 private:
  QPoint corner_;
  IMainWindowInfo* previous_;
};

TEST(InterfaceDevicePixelRatio, FollowsThePrimaryScreenWhileHighDpiIsOn) {
  FakeScreenInfo screens;
  for (const qreal ratio : {1.0, 1.5, 2.0}) {
    screens.SetScreens({FakeScreenInfo::Screen(QRect(0, 0, 1920, 1080), 96 * ratio, ratio)});
    {
      // Held in its own block so that this switch is undone before the opposite one is set below.
      ScopedInterfaceHighDpi on(true);
      EXPECT_EQ(InterfaceDevicePixelRatio(), ratio);
    }
    ScopedInterfaceHighDpi off(false);
    EXPECT_EQ(InterfaceDevicePixelRatio(), 1.0) << "off at " << ratio;
  }
  screens.SetScreens({});
  ScopedInterfaceHighDpi on(true);
  EXPECT_EQ(InterfaceDevicePixelRatio(), 1.0) << "without a screen";
}

TEST(InterfaceDevicePixelRatio, FollowsTheMainWindowsScreen) {
  FakeScreenInfo screens(FakeScreenInfo::TwoScreens());  // ratio 1, then ratio 2 to its right
  ScopedInterfaceHighDpi on(true);
  struct Case {
    QPoint corner;
    qreal ratio;
  } const cases[] = {{{100, 100}, 1}, {{2000, 100}, 2}, {{100, 1200}, 1} /* on no screen: the primary */};
  for (const Case& c : cases) {
    // A new window for each case, removed again at the end of the pass, so no corner carries over
    // to the next case.
    WindowAt window(c.corner);
    EXPECT_EQ(InterfaceDevicePixelRatio(), c.ratio) << c.corner.x() << "," << c.corner.y();
  }
}

TEST(DevicePixelSize, RoundsEachSide) {
  // Halves go up: 197 x 147 at 1.5 is 295.5 x 220.5 and becomes 296 x 221. Truncating would give
  // 295 x 220.
  struct Case {
    QSize logical;
    qreal ratio;
    QSize device;
  } const cases[] = {
      {{160, 120}, 1, {160, 120}}, {{160, 120}, 1.5, {240, 180}}, {{160, 120}, 2, {320, 240}},
      {{197, 147}, 1.5, {296, 221}}, {{0, 0}, 2, {0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(DevicePixelSize(c.logical, c.ratio), c.device) << c.ratio;
}

}  // namespace
