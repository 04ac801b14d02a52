/*
 * Rebuilds a one-row message bar for each message and shows it unless a stored flag silences its
 * kind. SetNotification() has to come first: it creates the row and keeps the kind and the link
 * text that the later calls work from. ShowNotification() reads the flag of that kind and
 * OnDismissClicked() writes the same one, both through NotificationDismissKey(). The link text is
 * kept as given and checked when it is about to be opened.
 */
#include "ui/batch/notification_panel.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QSettings>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "app/base/base_graphics_application.h"
#include "ui/artwork/artwork_resources.h"
#include "ui/services/url_opener.h"

Q_LOGGING_CATEGORY(lcNotification, "daubery.notification", QtInfoMsg)

namespace {

constexpr int kIconSize = 32;
constexpr int kRowSpacing = 10;
constexpr int kMessageMinimumWidth = 300;

QIcon LoadIcon(const QString& path) {
  QIcon icon;
  icon.addFile(path, QSize(kIconSize, kIconSize));
  return icon;
}

}  // namespace

// A kind outside the four, 7 for example, maps to kNotificationNone, so all such kinds share one
// flag.
const SharedSetting& NotificationDismissKey(NotifyType type) {
  switch (type) {
    case kNotifyTip:
      return SharedSettings::kNotificationTip;
    case kNotifyWarning:
      return SharedSettings::kNotificationWarning;
    case kNotifyCritical:
      return SharedSettings::kNotificationCritical;
    case kNotifyUpdate:
      return SharedSettings::kNotificationUpdate;
    default:
      return SharedSettings::kNotificationNone;
  }
}

// Text with a file: or mailto: scheme, with no scheme or with no host yields a default QUrl, whose
// isValid() is false; LoadNotificationInfo() relies on that test.
QUrl NotificationInfoUrl(const QString& text) {
  const QUrl url(text, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
  return url.isValid() && web && !url.host().isEmpty() ? url : QUrl();
}

// companion may be null. The explicit hide matters: Qt shows a child together with its parent
// unless the child was hidden explicitly, so the panel stays down when its window opens.
NotificationPanel::NotificationPanel(QWidget* companion) : companion_(companion) {
  InitArtworkResources();
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  HideNotification();
}

// The old row is deleted at once, so this must not be called from a slot of one of the row's own
// buttons. On the first call there is no layout yet and nothing to delete.
void NotificationPanel::SetNotification(NotifyType type, const QString& message, bool hasInfo,
                                        const QString& infoUrl) {
  if (layout()) {
    // The old row's widgets are children of the panel, not of its layout.
    for (QWidget* widget : std::initializer_list<QWidget*>{
             iconLabel_, messageLabel_, learnMoreButton_, dismissButton_, checkBox_})
      delete widget;
    // This also deletes the nested layouts. It has to precede setLayout(), which refuses a new
    // layout while another is installed.
    delete layout();
  }
  BuildRow();
  setLayout(rowLayout_);

  type_ = type;
  infoUrl_ = infoUrl;
  SetIcon();
  messageLabel_->setText(message);
  // Measured in the label's own bold font, so a short message stays on one
  // line and a long one wraps.
  messageLabel_->ensurePolished();
  const int advance = QFontMetrics(messageLabel_->font()).horizontalAdvance(message);
  // A message 120 px wide gets a maximum of 121. For the minimum below, a hint of 80 px gives 80
  // and one of 900 px gives 300.
  messageLabel_->setMaximumWidth(std::min(advance + 1, QWIDGETSIZE_MAX));
  // A wrapped label is at least as wide as its longest word; a long path
  // would widen the row past the window's cap, so such a run is clipped.
  messageLabel_->setMinimumWidth(
      std::min(messageLabel_->minimumSizeHint().width(), kMessageMinimumWidth));

  // A critical message offers neither Dismiss nor the checkbox, so the user cannot silence it from
  // the panel.
  const bool dismissable = type != kNotifyCritical;
  checkBox_->setChecked(false);
  checkBox_->setVisible(dismissable);
  dismissButton_->setVisible(dismissable);
  learnMoreButton_->setVisible(hasInfo);
}

void NotificationPanel::BuildRow() {
  errorImage_ = LoadIcon(QStringLiteral(":/icons/errorIcon"));
  warningImage_ = LoadIcon(QStringLiteral(":/icons/warningIcon"));
  tipImage_ = LoadIcon(QStringLiteral(":/icons/tipIcon"));

  rowLayout_ = new QHBoxLayout;
  middleLayout_ = new QHBoxLayout;
  innerLayout_ = new QHBoxLayout;
  buttonColumn_ = new QVBoxLayout;
  rowLayout_->addLayout(middleLayout_, 1);
  middleLayout_->addLayout(innerLayout_, 1);

  iconLabel_ = new QLabel(this);
  iconLabel_->setFixedSize(kIconSize, kIconSize);
  innerLayout_->addWidget(iconLabel_, 0, Qt::AlignLeft | Qt::AlignVCenter);
  innerLayout_->addSpacing(kRowSpacing);

  messageLabel_ = new QLabel(tr("Unknown Filter Error."), this);
  messageLabel_->setTextFormat(Qt::PlainText);
  messageLabel_->setOpenExternalLinks(false);
  messageLabel_->setStyleSheet(
      FontSizeStyleSheet(QStringLiteral("QLabel"), 12, QStringLiteral("font-weight:bold;")));
  messageLabel_->setWordWrap(true);
  messageLabel_->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Expanding);
  // Four lines of the application font, however short the message: with a line spacing of 15 px
  // the label is at least 60 px high.
  messageLabel_->setMinimumHeight(4 * QFontMetrics(font_).lineSpacing());
  innerLayout_->addWidget(messageLabel_, 1, Qt::AlignVCenter);
  // Takes the room a short message leaves, so it stays beside its icon.
  innerLayout_->addStretch(0);
  innerLayout_->addSpacing(kRowSpacing);
  innerLayout_->addLayout(buttonColumn_, 0);

  learnMoreButton_ = new QPushButton(tr("Learn More"), this);
  learnMoreButton_->setObjectName(QStringLiteral("notifyButton"));
  learnMoreButton_->setToolTip(tr("View more information"));
  connect(learnMoreButton_, &QPushButton::clicked, this, &NotificationPanel::LoadNotificationInfo);
  buttonColumn_->addWidget(learnMoreButton_, 0, Qt::AlignCenter);

  dismissButton_ = new QPushButton(tr("Dismiss"), this);
  dismissButton_->setObjectName(QStringLiteral("notifyButton"));
  dismissButton_->setToolTip(tr("Dismiss this message"));
  connect(dismissButton_, &QPushButton::clicked, this, &NotificationPanel::OnDismissClicked);
  buttonColumn_->addWidget(dismissButton_, 0, Qt::AlignHCenter | Qt::AlignTop);

  checkBox_ = new QCheckBox(tr("Don't show again"), this);
  checkBox_->setObjectName(QStringLiteral("notifyDismissCheck"));
  checkBox_->setStyleSheet(FontSizeStyleSheet(QStringLiteral("*"), 10, QString()));
  buttonColumn_->addWidget(checkBox_, 0, Qt::AlignLeft | Qt::AlignVCenter);
}

// Runs after type_ is set; an update notice or unknown kind gets the tip icon.
void NotificationPanel::SetIcon() {
  const QIcon& icon = type_ == kNotifyCritical  ? errorImage_
                      : type_ == kNotifyWarning ? warningImage_
                                                : tipImage_;
  // A missing resource leaves the label empty.
  iconLabel_->setPixmap(icon.pixmap(QSize(kIconSize, kIconSize)));
}

void NotificationPanel::ShowNotification() {
  if (ReadBoolSetting(QSettings(), NotificationDismissKey(type_))) {
    HideNotification();
    return;
  }
  if (companion_) companion_->show();
  show();
}

void NotificationPanel::HideNotification() {
  hide();
  if (companion_) companion_->hide();
}

void NotificationPanel::LoadNotificationInfo() {
  // The button's visibility follows hasInfo, not the text, so it can be pressed with no link
  // stored.
  if (infoUrl_.isEmpty()) return;
  const QUrl url = NotificationInfoUrl(infoUrl_);
  if (!url.isValid()) {
    // The text may be anything; its length is capped in the log.
    qCWarning(lcNotification, "Learn More opens only http and https links, not '%s'",
              qUtf8Printable(infoUrl_.left(200)));
    return;
  }
  OpenUrl(url);
}

// The flag belongs to the kind, not to one message: a tick on one warning silences later warnings
// too. checkBox_ is null until SetNotification() has run.
void NotificationPanel::OnDismissClicked() {
  QSettings settings;
  WriteSetting(settings, NotificationDismissKey(type_), checkBox_->isChecked());
  HideNotification();
}
