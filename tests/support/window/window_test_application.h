// The application object of the filter window's tests: a
// BaseGraphicsApplication whose MainWindowShared() answers the window a
// test installs, as the strip and the thumbnail factory reach the window
// only through it, and which carries the show-original key flag. One per
// executable, never destroyed (the offscreen platform does not free its
// screen); make it in SetUpTestSuite, before a test's own SettingsSandbox.
#pragma once

#include <memory>

#include "app/base/base_graphics_application.h"

class WindowTestApplication : public BaseGraphicsApplication {
 public:
  using BaseGraphicsApplication::BaseGraphicsApplication;

  std::shared_ptr<IFilterWindow> MainWindowShared() override { return window; }
  IFilterWindow* MainWindow() override { return window.get(); }

  std::shared_ptr<IFilterWindow> window;
};

WindowTestApplication& WindowTestApp();

// Installs window as the application's main window for its lifetime.
class ScopedMainWindow {
 public:
  explicit ScopedMainWindow(std::shared_ptr<IFilterWindow> window);
  ~ScopedMainWindow();
  ScopedMainWindow(const ScopedMainWindow&) = delete;
  ScopedMainWindow& operator=(const ScopedMainWindow&) = delete;

 private:
  std::shared_ptr<IFilterWindow> window_;
};
