/*
 * Builds a titled panel whose body hides and shows, and keeps the open state in QSettings rather
 * than in the widgets. The constructor fills the members, then BuildUi() makes the title row, the
 * body and, for a collapsible panel, the arrow and the closed line. A click runs
 * ShowHideChildren(), which reads the store, applies the opposite state, writes it back, counts it
 * and emits VisibilityToggled. Adding a body widget applies the stored state again.
 */
#include "ui/controls/roll_up_control.h"

#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSettings>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/base/base_graphics_application.h"
#include "app/base/usage_maps.h"
#include "params/settings_keys.h"
#include "ui/artwork/artwork_resources.h"

namespace {

// The selector matches by object name, so a button given this sheet must also be named
// RollUpButton or the sheet does nothing.
const char kRollUpButtonStyle[] = "QToolButton#RollUpButton { border:none; background:transparent; }";

// addFile rather than a QPixmap: on a high-DPI screen it also takes the
// "@2x" picture, so the arrows stay sharp.
QIcon ArrowIcon(const QString& passive, const QString& hover) {
  QIcon icon;
  icon.addFile(passive, QSize(), QIcon::Normal, QIcon::Off);
  icon.addFile(hover, QSize(), QIcon::Active, QIcon::Off);
  return icon;
}

}  // namespace

KWRollUpControl::KWRollUpControl(const QString& title, const QString& name, int titleSize,
                                 bool collapsible, QWidget* parent, bool rightAligned,
                                 bool initiallyOpen)
    : KWRollUpControl(title, name, titleSize, collapsible, parent, rightAligned, initiallyOpen,
                      QStringLiteral("RollUpFrame")) {}

KWRollUpControl::KWRollUpControl(const QString& title, const QString& name, int titleSize,
                                 bool collapsible, QWidget* parent, bool rightAligned,
                                 bool initiallyOpen, const QString& frameObjectName)
    : QWidget(parent),
      settingsKey_(MakeSettingsKey(title)),
      rightAligned_(rightAligned),
      initiallyOpen_(initiallyOpen),
      frameObjectName_(frameObjectName),
      name_(name) {
  BuildUi(title, titleSize, collapsible);
}

// Static, because it runs in the initialiser list and may depend on title alone. With another key
// format the states already stored would not be found, and panels would fall back to
// initiallyOpen_.
QString KWRollUpControl::MakeSettingsKey(const QString& title) {
  return BaseGraphicsApplication::ProductName() + QStringLiteral("::") + title +
         QStringLiteral("::visible");
}

void KWRollUpControl::BuildUi(const QString& title, int titleSize, bool collapsible) {
  InitArtworkResources();
  titleSize_ = titleSize;
  openIcon_ = ArrowIcon(QStringLiteral(":/icons/D-Arrow-Side-Passive"),
                        QStringLiteral(":/icons/D-Arrow-Side-Hover"));
  closedIcon_ = rightAligned_ ? ArrowIcon(QStringLiteral(":/icons/L-Arrow-Side-Passive"),
                                          QStringLiteral(":/icons/L-Arrow-Side-Hover"))
                              : ArrowIcon(QStringLiteral(":/icons/R-Arrow-Side-Passive"),
                                          QStringLiteral(":/icons/R-Arrow-Side-Hover"));

  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setContentsMargins(0, 0, 0, 0);

  bodyLayout_ = new QVBoxLayout;
  bodyLayout_->setContentsMargins(0, 0, 0, 0);
  body_ = CreateControlFrame(frameObjectName_, bodyLayout_);

  auto* mainLayout = new QVBoxLayout(this);
  mainLayout->setContentsMargins(3, 0, 3, 0);
  mainLayout->setSpacing(0);

  auto* titleRow = new QHBoxLayout;
  titleRow->setContentsMargins(2, 0, 2, 0);
  if (rightAligned_) {
    // Mirrors the row without changing the order of the addWidget() calls below: the arrow, added
    // first, lands at the right end.
    titleRow->setDirection(QBoxLayout::RightToLeft);
    titleRow->setAlignment(Qt::AlignRight);
  }

  titleToolBar_ = new QToolBar;
  titleToolBar_->setWindowTitle(QStringLiteral("RollUpToolBar"));
  titleToolBar_->setContentsMargins(0, 0, 0, 0);
  titleToolBar_->setIconSize(QSize(16, 16));

  auto* emptyStretch = new QToolButton(this);
  emptyStretch->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
  emptyStretch->setVisible(true);
  emptyStretch->setObjectName(QStringLiteral("RollUpButton"));
  emptyStretch->setMinimumWidth(1);
  emptyStretch->setStyleSheet(QLatin1String(kRollUpButtonStyle));
  if (collapsible) connect(emptyStretch, &QToolButton::clicked, this, &KWRollUpControl::ShowHideChildren);

  if (collapsible) {
    arrowButton_ = new QToolButton;
    arrowButton_->setObjectName(QStringLiteral("RollUpButton"));
    arrowButton_->setContentsMargins(0, 3, 0, 0);
    // Qt's common style shows the Active (hover) picture only on auto-raise buttons.
    arrowButton_->setAutoRaise(true);
    arrowButton_->setStyleSheet(QLatin1String(kRollUpButtonStyle));
    connect(arrowButton_, &QToolButton::clicked, this, &KWRollUpControl::ShowHideChildren);
    titleRow->addWidget(arrowButton_, 0, Qt::AlignLeft);
  }

  titleButton_ = new QToolButton;
  titleButton_->setText(title);
  titleButton_->setObjectName(QStringLiteral("RollUpButton"));
  titleButton_->setStyleSheet(FontSizeStyleSheet(QStringLiteral("*"), titleSize,
                                                 QStringLiteral("border:none; background:transparent;")));
  titleButton_->setContentsMargins(0, 0, 0, 0);
  if (collapsible) connect(titleButton_, &QToolButton::clicked, this, &KWRollUpControl::ShowHideChildren);

  // Empty, it takes no room until a pixmap is set.
  indicatorLabel_ = new QLabel;
  indicatorLabel_->setMaximumWidth(1);

  titleRow->addWidget(titleButton_, 0, rightAligned_ ? Qt::AlignRight : Qt::AlignLeft);
  titleRow->addWidget(indicatorLabel_);
  titleRow->addWidget(emptyStretch, 1);
  titleRow->addWidget(titleToolBar_, 0, Qt::AlignRight);

  mainLayout->addLayout(titleRow);
  // The body and the line get their parent from the layout before ApplyOpenState() runs; shown
  // without a parent, either would open as a window of its own.
  mainLayout->addWidget(body_);
  if (collapsible) {
    closedLine_ = new QFrame;
    closedLine_->setFrameShape(QFrame::HLine);
    closedLine_->setFrameShadow(QFrame::Sunken);
    closedLine_->setObjectName(frameObjectName_);
    closedLine_->setContentsMargins(0, 0, 0, 0);
    mainLayout->addWidget(closedLine_);
  }

  const bool open = SavedOpenState();
  ApplyOpenState(open);
  UsageUIState()[name_ + QStringLiteral(" RollUp state")] = open ? QStringLiteral("On") : QStringLiteral("Off");
}

// Opens a fresh QSettings on each call. Instances in one process share their data, so a toggle is
// seen at once. Reading does not store the default.
bool KWRollUpControl::SavedOpenState() {
  QSettings settings;
  settings.beginGroup(SettingsKeys::kFilterDialogGroup);
  return settings.value(settingsKey_, initiallyOpen_).toBool();
}

// No arrow means not collapsible; closedLine_ is null then too, so the early return must stay
// ahead of its use. Otherwise exactly one of body and line is shown. Touches widgets only and
// leaves the store alone.
void KWRollUpControl::ApplyOpenState(bool open) {
  if (!arrowButton_) {
    body_->show();
    return;
  }
  body_->setVisible(open);
  closedLine_->setVisible(!open);
  arrowButton_->setIcon(open ? openIcon_ : closedIcon_);
}

void KWRollUpControl::ShowHideChildren() {
  // The store, not the widgets, says whether the panel is open.
  const bool wasOpen = SavedOpenState();
  ApplyOpenState(!wasOpen);
  {
    // Written before the signal goes out, so a slot that calls SavedOpenState() gets the new
    // state.
    QSettings settings;
    settings.beginGroup(SettingsKeys::kFilterDialogGroup);
    settings.setValue(settingsKey_, !wasOpen);
  }
  ++UsageCounters()[name_ + QStringLiteral(" RollUp ") +
                    (wasOpen ? QStringLiteral("hidden") : QStringLiteral("shown"))];
  emit VisibilityToggled(!wasOpen, this);
}

// The layout makes the body's inner widget the parent and owner of widget. Applying the store
// again also picks up a toggle made since in another panel with the same title.
void KWRollUpControl::AddWidget(QWidget* widget) {
  bodyLayout_->addWidget(widget);
  ApplyOpenState(SavedOpenState());
}

void KWRollUpControl::AddCenteredWidget(QWidget* widget) {
  bodyLayout_->addWidget(widget, 0, Qt::AlignCenter);
  ApplyOpenState(SavedOpenState());
}

void KWRollUpControl::AddTitleWidget(QWidget* widget) { titleToolBar_->addWidget(widget); }

void KWRollUpControl::SetTitleGrayed(bool grey) {
  if (!grey) {
    if (titleGrayed_) titleButton_->setStyleSheet(keptTitleStyleSheet_);
    titleGrayed_ = false;
    return;
  }
  // Greying twice must not keep the grey sheet as the one to restore.
  if (titleGrayed_) return;
  keptTitleStyleSheet_ = titleButton_->styleSheet();
  // The font is read before the sheet is swapped and set again afterwards, since a new sheet can
  // change it.
  const QFont keptFont = titleButton_->font();
  titleButton_->setStyleSheet(
      FontSizeStyleSheet(QStringLiteral("QToolButton"), titleSize_,
                         QStringLiteral(" color: gray; border:none; background: transparent ")) +
      QStringLiteral("QToolButton QWidget { color: black;}"));
  titleButton_->setFont(keptFont);
  titleGrayed_ = true;
}

void KWRollUpControl::SetIndicatorPixmap(const QPixmap& pixmap) {
  indicatorPixmap_ = pixmap;
  // Lifts the 1 pixel cap set in BuildUi(), which would cut the picture to a sliver. The cap stays
  // at 50 when the indicator is hidden later.
  indicatorLabel_->setMaximumWidth(50);
  indicatorLabel_->setPixmap(pixmap);
}

// Hiding clears the label but keeps indicatorPixmap_ for the next show. Until SetIndicatorPixmap()
// has run there is no picture to show.
void KWRollUpControl::ShowIndicator(bool show) {
  indicatorLabel_->setPixmap(show ? indicatorPixmap_ : QPixmap());
}

void KWRollUpControl::SetIndicatorToolTip(const QString& toolTip) { indicatorLabel_->setToolTip(toolTip); }

// Nests frame, inner widget and layout; the 3 px gap sits on the inner widget, so the layout's own
// margins go to 0. setLayout() gives the layout to the inner widget, so it must not already belong
// to another one.
QFrame* CreateControlFrame(const QString& name, QLayout* layout) {
  auto* frame = new QFrame;
  frame->setObjectName(name);
  frame->setContentsMargins(0, 0, 0, 0);
  auto* frameLayout = new QVBoxLayout(frame);
  frameLayout->setContentsMargins(0, 0, 0, 0);
  frameLayout->setSpacing(0);
  auto* inner = new QWidget;
  inner->setObjectName(name + QStringLiteral("Widget"));
  inner->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  inner->setContentsMargins(3, 3, 3, 3);
  // Without a layout the frame is still whole, only empty.
  if (layout) {
    layout->setContentsMargins(0, 0, 0, 0);
    inner->setLayout(layout);
  }
  frameLayout->addWidget(inner);
  return frame;
}
