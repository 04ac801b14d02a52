/*
 * Creates the shared application object on first use and installs or removes the window it answers
 * with.
 */
#include "batch/batch_test_application.h"

#include "services/settings_sandbox.h"

BatchTestApplication& BatchTestApp() {
  // Static, because Qt's application object keeps referring to argc and argv.
  static int argc = 1;
  static char name[] = "ui_batch_tests";
  static char* argv[] = {name, nullptr};
  static BatchTestApplication* application = [] {
    SettingsSandbox sandbox;
    return new BatchTestApplication(argc, argv);
  }();
  return *application;
}

ScopedFakeBatchWindow::ScopedFakeBatchWindow() : window_(std::make_shared<FakeBatchWindow>()) {
  BatchTestApp().window = window_;
}

ScopedFakeBatchWindow::~ScopedFakeBatchWindow() {
  // A window installed later by another instance stays.
  if (BatchTestApp().window == window_) BatchTestApp().window.reset();
}
