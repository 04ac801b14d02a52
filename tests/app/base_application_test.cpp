/*
 * Checks the application base class through two small probes: a window with empty overrides and an
 * application that returns whatever window the test stores in it. The application object is made
 * on first use and lives for the whole process, so its window and high-DPI flag are shared between
 * the tests and have to be put back at the end. Each test opens a settings sandbox before it
 * touches that object, because setting the flag writes settings as well.
 */
#include <gtest/gtest.h>

#include <QSettings>
#include <memory>

#include "app/base/base_graphics_application.h"
#include "app/base/filter_window_interface.h"
#include "params/settings_keys.h"
#include "services/fake_screen_info.h"
#include "services/settings_sandbox.h"

namespace {

class ProbeWindow : public IFilterWindow {
 public:
  void PrepareFilterWindow() override {}
  void showFileOpen() override {}
};

class ProbeApplication : public BaseGraphicsApplication {
 public:
  using BaseGraphicsApplication::BaseGraphicsApplication;
  std::shared_ptr<IFilterWindow> MainWindowShared() override { return window; }
  std::shared_ptr<IFilterWindow> window;
};

// Never destroyed, as the offscreen platform does not free its screen.
ProbeApplication& Application() {
  static int argc = 1;
  static char name[] = "app_base_tests";
  static char* argv[] = {name, nullptr};
  static ProbeApplication* application = new ProbeApplication(argc, argv);
  return *application;
}

TEST(MainWindowPreviewDone, FollowsTheMainWindowsFlagAndIsFalseWithoutOne) {
  // Has to come before the first call of Application, which creates the object for good.
  EXPECT_FALSE(MainWindowPreviewDone()) << "without an application object";
  // The application object writes its settings when it starts.
  SettingsSandbox sandbox;
  ProbeApplication& application = Application();
  EXPECT_FALSE(MainWindowPreviewDone()) << "without a main window";

  application.window = std::make_shared<ProbeWindow>();
  EXPECT_FALSE(application.window->IsPreviewDone()) << "false from construction";
  EXPECT_FALSE(MainWindowPreviewDone());
  application.window->SetPreviewDone(true);
  EXPECT_TRUE(MainWindowPreviewDone());
  application.window->SetPreviewDone(false);
  EXPECT_FALSE(MainWindowPreviewDone());
  application.window.reset();
  EXPECT_FALSE(MainWindowPreviewDone());
}

TEST(BaseGraphicsApplication, DevicePixelRatioIsTheMainWindowsScreensWhileHighDpiIsEnabled) {
  SettingsSandbox sandbox;
  ProbeApplication& application = Application();
  FakeScreenInfo screens;
  struct Case {
    qreal screenRatio;
    bool enabled;
    float ratio;
    bool active;
  } const cases[] = {
      {1, false, 1, false}, {1, true, 1, false},  {1.5, false, 1, false},
      {1.5, true, 1.5f, true}, {2, false, 1, false}, {2, true, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "screen " << c.screenRatio << ", enabled " << c.enabled);
    screens.SetScreens({FakeScreenInfo::Screen(QRect(0, 0, 1920, 1080), 96 * c.screenRatio, c.screenRatio)});
    application.SetHighDpiEnabled(c.enabled);
    EXPECT_EQ(application.IsHighDpiEnabled(), c.enabled);
    // The screen's ratio counts only while the flag is set: 1.5 gives 1.5 when enabled and 1 when
    // disabled. Being active also needs a ratio other than 1, so screen 1 with the flag set stays
    // inactive.
    EXPECT_EQ(application.DevicePixelRatio(), c.ratio);
    EXPECT_EQ(application.IsHighDpiActive(), c.active);
    EXPECT_TRUE(ContainsSetting(QSettings(), SharedSettings::kEnableHighDpi));
    // The fallback is the opposite of the expected value, so a setting that cannot be read fails
    // the check.
    EXPECT_EQ(ReadBoolSetting(QSettings(), SharedSettings::kEnableHighDpi, !c.enabled), c.enabled);
  }

  // A main window on the second screen (ratio 2) gets that screen's ratio.
  screens.SetScreens(FakeScreenInfo::TwoScreens());
  application.window = std::make_shared<ProbeWindow>();
  application.window->move(2000, 100);
  EXPECT_EQ(application.DevicePixelRatio(), 2.0f);
  application.window->move(100, 100);
  EXPECT_EQ(application.DevicePixelRatio(), 1.0f);
  application.window.reset();
  application.SetHighDpiEnabled(false);
}

}  // namespace
