// The right pane's container and the navigator pane on top of it.
#include "ui/controls/roll_up_control.h"
#include "ui/window/control_layout_widget.h"
#include "ui/window/filter_window.h"
#include "ui/window/tab_widget.h"

void FilterWindow::BuildSettingsPane() {}

void FilterWindow::PlaceNavigatorPane() {}

void FilterWindow::RollUpToggled(bool, KWRollUpControl*) {}
