/*
 * Creates one application on first use and keeps it for the whole run; ScopedMainWindow lends it a
 * window for a scope.
 */
#include "window/window_test_application.h"

#include "services/settings_sandbox.h"

WindowTestApplication& WindowTestApp() {
  static int argc = 1;
  static char name[] = "ui_window_tests";
  static char* argv[] = {name, nullptr};
  static WindowTestApplication* application = [] {
    // Covers only the application's construction; the usual settings paths are back when the
    // lambda returns.
    SettingsSandbox sandbox;
    return new WindowTestApplication(argc, argv);
  }();
  return *application;
}

ScopedMainWindow::ScopedMainWindow(std::shared_ptr<IFilterWindow> window)
    : window_(std::move(window)) {
  WindowTestApp().window = window_;
}

ScopedMainWindow::~ScopedMainWindow() {
  // A later scope may have put its own window there, which must stay.
  if (WindowTestApp().window == window_) WindowTestApp().window.reset();
}
