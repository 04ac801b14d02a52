// The program's main window: the plain filter window. Kept apart from the
// application library, so that only the program (and the tests that ask
// for it) link the window library; main installs it as the window factory.
#pragma once

#include <memory>

class IFilterWindow;
class QWidget;

// A new, not yet built FilterWindow with parent; the caller prepares and
// shows it.
std::shared_ptr<IFilterWindow> CreatePlainFilterWindow(QWidget* parent);

// SetMainWindowFactory with CreatePlainFilterWindow.
void InstallProgramMainWindow();
