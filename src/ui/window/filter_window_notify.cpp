// Notifications, feedback and resizing.
#include <QDialog>
#include <QResizeEvent>
#include <QSettings>
#include <QSysInfo>
#include <QUrlQuery>
#include <algorithm>

#include "app/base/usage_maps.h"
#include "params/settings_keys.h"
#include "reports/analytics.h"
#include "ui/batch/beta_feedback_dialog.h"
#include "ui/batch/multiple_thumbnails_widget.h"
#include "ui/batch/notification_panel.h"
#include "ui/batch/pane_auto_hide.h"
#include "ui/window/filter_window.h"
#include "ui/window/modal_dialog_runner.h"
#include "ui/window/preset_browser.h"

namespace {

// The batch strip may take at most this share of the window's height.
constexpr double kStripHeightShare = 0.66;

// QUrlQuery takes its items as encoded text: an "&" or "%" of the text
// itself would otherwise split or garble the item.
QString QueryValue(const QString& text) {
  return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

}  // namespace

void FilterWindow::ShowNotifyPanel(NotifyType type, QString message, NotifyInfoType infoType,
                                   QString infoUrl) {
  if (!notificationPanel) return;
  notificationPanel->SetNotification(type, message, infoType != 0, infoUrl);
  notificationPanel->ShowNotification();
}

void FilterWindow::ShowNotifyPanel(NotifyType type, QString message, NotifyInfoType infoType) {
  ShowNotifyPanel(type, message, infoType, QString());
}

void FilterWindow::ShowNotifyPanel(NotifyType type, QString message) {
  ShowNotifyPanel(type, message, 0, QString());
}

void FilterWindow::HideNotifyPanel() {
  if (notificationPanel) notificationPanel->HideNotification();
}

void FilterWindow::mailFeedback() {
  BetaFeedbackDialog dialog(this);
  if (CurrentModalDialogRunner().Run(dialog) != QDialog::Accepted) return;
  // Nothing is mailed: the text travels with the next usage report, whose
  // engine escapes it.
  Analytics::Instance().AddEntry(QStringLiteral("Feedback"), QStringLiteral("Feedback"),
                                 dialog.FeedbackText());
}

QUrl FilterWindow::getBetaEmailUrl() {
  QUrl url;
  url.setScheme(QStringLiteral("mailto"));
  // As a path, so a "?" or "#" in a configured address stays in it.
  url.setPath(ReadTextSetting(QSettings(), SharedSettings::kFeedbackMailAddress));
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("subject"), QueryValue(ProductConstants::FullProductName() +
                                                           QStringLiteral(" Beta Feedback")));
  query.addQueryItem(QStringLiteral("body"), QueryValue(QStringLiteral("OS is Linux (%1)")
                                                            .arg(QSysInfo::prettyProductName())));
  url.setQuery(query);
  return url;
}

void FilterWindow::resizeEvent(QResizeEvent* Event) {
  // The plain widget's handling: the main window adds nothing wanted here.
  QWidget::resizeEvent(Event);
  ++UsageCounters()[QStringLiteral("WindowResized")];
  if (batchStrip) batchStrip->setMaximumHeight(static_cast<int>(height() * kStripHeightShare));
  // A small window's maximum falls below the browser's own minimum.
  if (QWidget* browser = PresetBrowser().Widget())
    browser->setMaximumWidth(std::max(browser->minimumWidth(), MaxSettingsPaneWidth()));
  // A floating strip follows the new size; a hidden one waits for its
  // next showing.
  if (batchPane && batchPane->isVisible()) batchPane->autoResizePayload();
}
