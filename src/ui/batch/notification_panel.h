// The filter window's one-row message bar: an icon for the kind of message,
// the message, and a column with "Learn More", "Dismiss" and "Don't show
// again". Each kind can be silenced for good; that choice lives in the
// settings group "NotificationDismiss", which the preferences reset.
//
// Messages carry outside text (a folder path, say), so the message is shown
// as plain text, and Learn More opens only http and https links.
#pragma once

#include <QFont>
#include <QIcon>
#include <QString>
#include <QWidget>

#include "params/settings_keys.h"

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QUrl;
class QVBoxLayout;

// 0 tip, 1 warning, 2 critical (an error), 3 update notice; any other value
// is no particular kind.
using NotifyType = int;
// The window's argument for the info link: 0 no link, anything else shows
// "Learn More".
using NotifyInfoType = int;

constexpr NotifyType kNotifyTip = 0;
constexpr NotifyType kNotifyWarning = 1;
constexpr NotifyType kNotifyCritical = 2;
constexpr NotifyType kNotifyUpdate = 3;

// The "Don't show again" flag of a kind.
const SharedSetting& NotificationDismissKey(NotifyType type);

// The link Learn More may open: an http or https URL with a host, parsed
// strictly; an invalid URL otherwise.
QUrl NotificationInfoUrl(const QString& text);

class NotificationPanel : public QWidget {
  Q_OBJECT

 public:
  // Made without a parent (the window's layout adopts it) and hidden, as is
  // the companion, which is shown and hidden with the panel.
  explicit NotificationPanel(QWidget* companion);

  // Replaces the row with one for this message; does not show the panel.
  void SetNotification(NotifyType type, const QString& message, bool hasInfo,
                       const QString& infoUrl);

 public slots:
  // Shows the panel unless this kind was silenced; a silenced kind hides it.
  void ShowNotification();
  void HideNotification();
  void LoadNotificationInfo();
  // Stores "Don't show again" for the kind (false clears an earlier tick).
  void OnDismissClicked();

 private:
  void BuildRow();
  void SetIcon();

  QHBoxLayout* rowLayout_ = nullptr;
  QHBoxLayout* middleLayout_ = nullptr;
  QHBoxLayout* innerLayout_ = nullptr;
  QVBoxLayout* buttonColumn_ = nullptr;
  // Icons rather than images, so a high-DPI screen gets the "@2x" picture.
  QIcon errorImage_;
  QIcon warningImage_;
  QIcon tipImage_;
  QPushButton* dismissButton_ = nullptr;
  QLabel* iconLabel_ = nullptr;
  // The application font, for the message label's minimum height.
  QFont font_;
  QLabel* messageLabel_ = nullptr;
  QPushButton* learnMoreButton_ = nullptr;
  QCheckBox* checkBox_ = nullptr;
  QString infoUrl_;
  NotifyType type_ = kNotifyTip;
  QWidget* companion_ = nullptr;
};
