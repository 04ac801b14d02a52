// The main-window state as the application object knows it: the filter
// window from MainWindowShared, its preview-done flag and its corner on the
// desktop. BaseGraphicsApplication installs one for its lifetime; tests give
// it a window of their own.
#pragma once

#include <functional>
#include <memory>

#include "ui/services/main_window_info.h"

class IFilterWindow;

class ApplicationMainWindowInfo : public IMainWindowInfo {
 public:
  using WindowSource = std::function<std::shared_ptr<IFilterWindow>()>;

  // Without a source: BaseGraphicsApplication::Instance()->MainWindowShared().
  explicit ApplicationMainWindowInfo(WindowSource source = WindowSource());

  MainWindowState State() const override;

 private:
  WindowSource source_;
};
