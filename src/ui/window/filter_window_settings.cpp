// Last-used and neutral settings, and the window title.
#include "ui/window/filter_window.h"

void FilterWindow::LoadLastSettings(QString) {}

void FilterWindow::LoadLastSettings() {}

void FilterWindow::UpdateSelectedSettingInTree() {}

void FilterWindow::LoadNeutralSettings() {}

void FilterWindow::OnLastSettingsApplied() {}

void FilterWindow::UpdateWindowTitle() {}
