// What code below the window needs of the main window without linking
// widgets (the thumbnail factory): whether there is one, its preview-done
// flag and where its top-left corner lies on the desktop. The application
// base installs the provider that reads BaseGraphicsApplication's main
// window; until then, and in programs without one, there is no main window.
// GUI thread.
#pragma once

#include <QPoint>

struct MainWindowState {
  bool exists = false;
  bool previewDone = false;   // false without a window
  QPoint globalTopLeft;       // the window's (0, 0) on the virtual desktop
};

class IMainWindowInfo {
 public:
  virtual ~IMainWindowInfo() = default;
  virtual MainWindowState State() const = 0;
};

// The installed provider; one that reports no main window by default.
IMainWindowInfo& CurrentMainWindowInfo();
// Installs provider (not owned); null returns to the default. Answers the
// one installed before (null for the default).
IMainWindowInfo* SetCurrentMainWindowInfo(IMainWindowInfo* provider);
