// The program's main window: the effect window. Kept apart from the
// application library, so that only the program (and the tests that ask
// for it) link the window libraries; main installs it as the window
// factory. The plain filter window stays for tests.
#pragma once

#include <memory>

class IFilterWindow;
class QWidget;

// A new, not yet built FilterWindow with parent; the caller prepares and
// shows it.
std::shared_ptr<IFilterWindow> CreatePlainFilterWindow(QWidget* parent);

// A new, not yet built DauberyDialog with parent, likewise, with the
// program's dialogs (ProgramDialogs).
std::shared_ptr<IFilterWindow> CreateEffectWindow(QWidget* parent);

// SetMainWindowFactory with CreateEffectWindow, whose left pane is the
// preset browser; the preset catalogue asks its details through the
// "Preset Properties" dialog.
void InstallProgramMainWindow();
