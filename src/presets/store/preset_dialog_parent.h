// The widget the store's dialogs and message boxes are parented to: the
// application's main window. The store links no widgets, so the application
// installs the source (BaseGraphicsApplication::MainWindow); without one,
// and while there is no main window, the answer is null. GUI thread.
#pragma once

#include <functional>

class QWidget;

using PresetDialogParentSource = std::function<QWidget*()>;

QWidget* PresetDialogParent();
// An empty source returns to none.
void SetPresetDialogParentSource(PresetDialogParentSource source);
