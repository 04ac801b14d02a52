// OK, Cancel, save and close, by host kind.
#include <QCloseEvent>

#include "ui/window/filter_window.h"

void FilterWindow::OnEnterKey() {}

void FilterWindow::OnOk() {}

void FilterWindow::OnCancel() {}

void FilterWindow::reject() {}

void FilterWindow::Save() {}

void FilterWindow::OnToFlickrClicked(bool) {}

bool FilterWindow::AnyRendererBusy() { return false; }

void FilterWindow::UpdateOkCancelButtons() {}

void FilterWindow::closeEvent(QCloseEvent* event) { IFilterWindow::closeEvent(event); }
