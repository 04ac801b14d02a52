// The application object makes its main window through the factory the
// program installs: a plain filter window, not yet built or shown, and none
// without a factory.
#include "app/program_window.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QWidget>
#include <memory>

#include "app/base/base_graphics_application.h"
#include "app/base/filter_window_interface.h"
#include "services/settings_sandbox.h"
#include "ui/window/filter_window.h"

namespace {

// Never destroyed, as the offscreen platform does not free its screen.
BaseGraphicsApplication& Application() {
  static int argc = 1;
  static char name[] = "app_program_window_tests";
  static char* argv[] = {name, nullptr};
  static BaseGraphicsApplication* application = new BaseGraphicsApplication(argc, argv);
  return *application;
}

class ProgramWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sandbox_.IsValid());
    Application();
  }
  void TearDown() override { SetMainWindowFactory(nullptr); }

  SettingsSandbox sandbox_;
};

TEST_F(ProgramWindowTest, WithoutAFactoryThereIsNoWindow) {
  SetMainWindowFactory(nullptr);
  EXPECT_EQ(Application().CreateMainWindow(nullptr), nullptr);
}

TEST_F(ProgramWindowTest, TheProgramsFactoryMakesAPlainFilterWindowNotYetBuiltOrShown) {
  InstallProgramMainWindow();
  QWidget owner;
  std::shared_ptr<IFilterWindow> window = Application().CreateMainWindow(&owner);
  ASSERT_NE(window, nullptr);
  FilterWindow* filterWindow = qobject_cast<FilterWindow*>(window.get());
  ASSERT_NE(filterWindow, nullptr);
  EXPECT_STREQ(filterWindow->metaObject()->className(), "FilterWindow");
  EXPECT_EQ(filterWindow->parentWidget(), &owner);
  EXPECT_FALSE(filterWindow->isVisible());
  EXPECT_EQ(filterWindow->WindowResult(), 1) << "cancelled until it accepts";

  // The application holds the window by this pointer alone.
  QPointer<FilterWindow> watch(filterWindow);
  window.reset();
  EXPECT_TRUE(watch.isNull());
}

TEST_F(ProgramWindowTest, InstallingAnswersTheFactoryBefore) {
  EXPECT_EQ(SetMainWindowFactory(&CreatePlainFilterWindow), nullptr);
  EXPECT_EQ(SetMainWindowFactory(nullptr), &CreatePlainFilterWindow);
}

}  // namespace
