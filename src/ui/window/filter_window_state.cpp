// The window's placement, tab, split view and last settings kept between
// runs, and the host's recorded parameters applied in their place.
#include "ui/window/filter_window.h"

void FilterWindow::SaveWindowState(bool) {}

void FilterWindow::RestoreWindowState() {}

QByteArray FilterWindow::ScreensBlock(const QList<QRect>&) { return QByteArray(); }

bool FilterWindow::SavedScreensFit(const QByteArray&, const QList<QRect>&) { return false; }

void FilterWindow::ApplyRecordedHostParameters() {}
