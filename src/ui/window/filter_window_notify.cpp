// Notifications, feedback and resizing.
#include <QResizeEvent>

#include "ui/window/filter_window.h"

void FilterWindow::ShowNotifyPanel(NotifyType, QString, NotifyInfoType, QString) {}

void FilterWindow::ShowNotifyPanel(NotifyType type, QString message, NotifyInfoType infoType) {
  ShowNotifyPanel(type, message, infoType, QString());
}

void FilterWindow::ShowNotifyPanel(NotifyType type, QString message) {
  ShowNotifyPanel(type, message, 0, QString());
}

void FilterWindow::HideNotifyPanel() {}

void FilterWindow::mailFeedback() {}

QUrl FilterWindow::getBetaEmailUrl() { return QUrl(); }

void FilterWindow::resizeEvent(QResizeEvent* Event) { IFilterWindow::resizeEvent(Event); }
