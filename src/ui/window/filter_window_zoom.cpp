// The window's side of the preview's zoom and tools: the navigator pane,
// the zoom, tool and split slots, the Before view and the background
// colour.
#include "ui/controls/roll_up_control.h"
#include "ui/window/filter_window.h"

KWRollUpControl* FilterWindow::BuildNavigatorPane() { return nullptr; }

void FilterWindow::newZoomChosen(int) {}
void FilterWindow::newZoomChosen(QAction*) {}
void FilterWindow::ZoomMenuButtonClicked(bool) {}
void FilterWindow::newZoomValueSetInScene(double) {}
void FilterWindow::ZoomOneToOneInView() {}
void FilterWindow::ZoomFitInView(double) {}
void FilterWindow::ZoomStepped(double) {}
void FilterWindow::originalPressed() {}
void FilterWindow::originalReleased() {}
void FilterWindow::changePreviewBackgroundColorFromAction(QAction*) {}
void FilterWindow::changePreviewBackgroundColor(QColor) {}
void FilterWindow::setHandDrag() {}
void FilterWindow::setZoomTool() {}
void FilterWindow::setInPreviewTool() {}
void FilterWindow::setInPreviewEnabled(bool) {}
void FilterWindow::HandleSplitModeChange() {}
void FilterWindow::UserFolderPathChanged() {}
void FilterWindow::ManageinPreviewControlVisibility() {}
