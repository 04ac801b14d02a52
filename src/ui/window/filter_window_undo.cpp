// Undo and redo: one list of parameter maps per window.
#include "ui/window/filter_window.h"

void FilterWindow::AddStepToUndoStack() {}

void FilterWindow::Undo() {}

void FilterWindow::Redo() {}
