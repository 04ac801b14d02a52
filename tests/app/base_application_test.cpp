#include <gtest/gtest.h>

#include <memory>

#include "app/base/base_graphics_application.h"
#include "app/base/filter_window_interface.h"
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

}  // namespace
