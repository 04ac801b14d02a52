// The notification panel's gallery view: a tip, a warning and an error
// stacked, each in its "notificationsWidget" container as the filter window
// holds it, the error without Dismiss.
#include "ui/gallery/batch_gallery.h"

#include <QGridLayout>
#include <QVBoxLayout>
#include <QWidget>

#include "ui/batch/notification_panel.h"

namespace {

// The window's cap on the panel's width.
constexpr int kPanelMaximumWidth = 800;

QWidget* NotificationRow(NotifyType type, const QString& message, bool hasInfo) {
  auto* container = new QWidget;
  container->setObjectName(QStringLiteral("notificationsWidget"));
  auto* grid = new QGridLayout(container);
  auto* panel = new NotificationPanel(container);
  panel->setMaximumWidth(kPanelMaximumWidth);
  grid->addWidget(panel, 0, 0);
  panel->SetNotification(type, message, hasInfo, QStringLiteral("https://example.org/help"));
  panel->ShowNotification();
  return container;
}

}  // namespace

QWidget* NotifyGalleryView(BatchGalleryContext& context) {
  Q_UNUSED(context);
  auto* window = new QWidget;
  window->setWindowTitle(QStringLiteral("Notifications"));
  auto* column = new QVBoxLayout(window);
  column->addWidget(NotificationRow(
      kNotifyTip,
      QStringLiteral("Tip: drag the top edge of the photo strip to make its thumbnails larger."),
      true));
  column->addWidget(NotificationRow(
      kNotifyWarning,
      QStringLiteral("Three of the opened photos are larger than 100 megapixels. Rendering them "
                     "may take several minutes and use most of the memory."),
      true));
  column->addWidget(NotificationRow(
      kNotifyCritical,
      QStringLiteral("Unable to access user folder '/home/ada/Pictures/<Daubery & Co>'. No user "
                     "content will be loaded. Check that the user folder can be accessed and "
                     "restart the program."),
      false));
  column->addStretch(1);
  window->resize(900, 420);
  return window;
}
