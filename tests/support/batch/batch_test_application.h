// The application object of the batch parts' tests: a BaseGraphicsApplication
// whose MainWindowShared() answers the window a test installs, as the strip
// reaches the filter window only through it. One per executable, never
// destroyed (the offscreen platform does not free its screen); make it in
// SetUpTestSuite, before a test's own SettingsSandbox, since the application
// object writes its settings when it starts (into a sandbox of its own).
#pragma once

#include <memory>

#include "app/base/base_graphics_application.h"
#include "batch/fake_batch_window.h"

class BatchTestApplication : public BaseGraphicsApplication {
 public:
  using BaseGraphicsApplication::BaseGraphicsApplication;

  std::shared_ptr<IFilterWindow> MainWindowShared() override { return window; }
  IFilterWindow* MainWindow() override { return window.get(); }

  std::shared_ptr<IFilterWindow> window;
};

BatchTestApplication& BatchTestApp();

// Installs a fresh fake window as the main window for its lifetime and
// removes it again.
class ScopedFakeBatchWindow {
 public:
  ScopedFakeBatchWindow();
  ~ScopedFakeBatchWindow();
  ScopedFakeBatchWindow(const ScopedFakeBatchWindow&) = delete;
  ScopedFakeBatchWindow& operator=(const ScopedFakeBatchWindow&) = delete;

  FakeBatchWindow& operator*() const { return *window_; }
  FakeBatchWindow* operator->() const { return window_.get(); }
  FakeBatchWindow* get() const { return window_.get(); }

 private:
  std::shared_ptr<FakeBatchWindow> window_;
};
