// The application object makes its main window through the factory the
// program installs: the effect window, not yet built or shown, and none
// without a factory. The plain filter window's factory stays for tests.
#include "app/program_window.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QWidget>
#include <memory>

#include "app/base/base_graphics_application.h"
#include "app/base/filter_window_interface.h"
#include "presets/store/setting_details_dialog.h"
#include "services/settings_sandbox.h"
#include "ui/preferences/window_dialogs_impl.h"
#include "ui/presets/edit_settings_dialog.h"
#include "ui/window/effect/daubery_dialog.h"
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
  void TearDown() override {
    SetMainWindowFactory(nullptr);
    UninstallEditSettingsForPresetStore();
  }

  SettingsSandbox sandbox_;
};

TEST_F(ProgramWindowTest, WithoutAFactoryThereIsNoWindow) {
  SetMainWindowFactory(nullptr);
  EXPECT_EQ(Application().CreateMainWindow(nullptr), nullptr);
}

TEST_F(ProgramWindowTest, TheProgramsFactoryMakesTheEffectWindowNotYetBuiltOrShown) {
  InstallProgramMainWindow();
  QWidget owner;
  std::shared_ptr<IFilterWindow> window = Application().CreateMainWindow(&owner);
  ASSERT_NE(window, nullptr);
  auto* effectWindow = qobject_cast<DauberyDialog*>(window.get());
  ASSERT_NE(effectWindow, nullptr);
  EXPECT_STREQ(effectWindow->metaObject()->className(), "DauberyDialog");
  EXPECT_EQ(effectWindow->parentWidget(), &owner);
  EXPECT_FALSE(effectWindow->isVisible());
  EXPECT_EQ(effectWindow->WindowResult(), 1) << "cancelled until it accepts";
  EXPECT_EQ(&effectWindow->Dialogs(), &ProgramDialogs()) << "the consent question and preferences";

  // The application holds the window by this pointer alone.
  QPointer<DauberyDialog> watch(effectWindow);
  window.reset();
  EXPECT_TRUE(watch.isNull());
}

TEST_F(ProgramWindowTest, ThePlainFactoryMakesAPlainFilterWindow) {
  SetMainWindowFactory(&CreatePlainFilterWindow);
  QWidget owner;
  std::shared_ptr<IFilterWindow> window = Application().CreateMainWindow(&owner);
  ASSERT_NE(window, nullptr);
  auto* filterWindow = qobject_cast<FilterWindow*>(window.get());
  ASSERT_NE(filterWindow, nullptr);
  EXPECT_STREQ(filterWindow->metaObject()->className(), "FilterWindow");
  EXPECT_FALSE(filterWindow->isVisible());
}

TEST_F(ProgramWindowTest, InstallingAnswersTheFactoryBefore) {
  ISettingDetailsDialog* rejecting = &CurrentSettingDetailsDialog();
  InstallProgramMainWindow();
  EXPECT_EQ(SetMainWindowFactory(nullptr), &CreateEffectWindow);
  // The catalogue's details question no longer rejects every run.
  EXPECT_NE(&CurrentSettingDetailsDialog(), rejecting);
}

}  // namespace
