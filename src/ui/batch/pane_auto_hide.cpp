/*
 * Moves a pane's payload between the holder's own layout and a floating place in the window, with
 * docked_ telling which of the two holds. While it floats, mouse events caught on the arrow strip
 * bring the payload up, and a repeating timer polls the pointer and takes it down again. Both
 * sides meet in idleSinceMs_, which is reset whenever the pointer is seen on the strip or the
 * visible payload. justUnDocked_ keeps the press that un-docks from bringing the payload straight
 * back.
 */
#include "ui/batch/pane_auto_hide.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLayout>
#include <QPalette>
#include <QSettings>
#include <QToolButton>
#include <utility>

#include "app/base/usage_maps.h"
#include "params/settings_keys.h"
#include "presets/preset_file_name.h"
#include "ui/services/clock.h"
#include "ui/services/pointer_position.h"

namespace {

// Each arrow points the way its pane moves when pressed: a docked pane
// leaves towards its window edge, a floating one comes back.
struct SideArrows {
  const char* docked;
  const char* floating;
};

// The letters become part of the icon paths in ArrowIcon(). Any side other than left or right is
// treated as the bottom, here and in the layout code below.
SideArrows ArrowsFor(int side) {
  switch (side) {
    case PaneAutoHide::kLeft:
      return {"L", "R"};
    case PaneAutoHide::kRight:
      return {"R", "L"};
    default:
      return {"D", "U"};
  }
}

QIcon ArrowIcon(const char* direction) {
  const QString base = QStringLiteral(":/icons/%1-Arrow-Side-").arg(QLatin1String(direction));
  QIcon icon;
  icon.addFile(base + QStringLiteral("Passive"), QSize(), QIcon::Normal, QIcon::Off);
  icon.addFile(base + QStringLiteral("Hover"), QSize(), QIcon::Active, QIcon::Off);
  return icon;
}

QPalette WindowColourPalette(QPalette palette, const QColor& colour) {
  for (const QPalette::ColorGroup group :
       {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    palette.setColor(group, QPalette::Window, colour);
  return palette;
}

bool IsMouseEvent(QEvent::Type type) {
  return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
         type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove;
}

QString SettingsKey(const QString& objectName) {
  return QString(SettingsKeys::kPaneAutoHide).arg(objectName);
}

}  // namespace

PaneAutoHide::PaneAutoHide(QWidget* window, int side, QWidget* payload, QString objectName)
    : QWidget(window), payload_(payload), window_(window), side_(side) {
  hoverTimer_ =
      CurrentClock().CreateTimer(this, IClock::Repeat::kRepeating, [this] { onTimeOut(); });
  // Must precede the settings lookup, whose key is built from the object name. The parameter is
  // moved from here, so later lines ask this->objectName() instead.
  setObjectName(std::move(objectName));

  if (side_ == kLeft || side_ == kRight)
    layout_ = new QHBoxLayout;
  else
    layout_ = new QVBoxLayout;
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  setLayout(layout_);

  arrow_ = new QToolButton(this);
  arrow_->installEventFilter(this);
  // Qt's common styles use the Active icon, here the Hover picture, for a tool button under the
  // pointer only if it auto-raises.
  arrow_->setAutoRaise(true);
  // Plain moves over the strip must arrive: they bring the payload up.
  arrow_->setMouseTracking(true);
  // Black unless the application's style sheet gives the strip its pane's
  // colour; a sheet of the button's own would outrank that one.
  arrow_->setAutoFillBackground(true);
  arrow_->setPalette(WindowColourPalette(arrow_->palette(), Qt::black));
  if (side_ == kLeft || side_ == kRight) {
    arrow_->setMinimumWidth(kStripThickness);
    arrow_->setMaximumWidth(kStripThickness);
    arrow_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::MinimumExpanding);
  } else {
    arrow_->setMinimumHeight(kStripThickness);
    arrow_->setMaximumHeight(kStripThickness);
    arrow_->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
  }
  layout_->addWidget(arrow_);
  setAutoFillBackground(true);
  setPalette(WindowColourPalette(palette(), Qt::black));

  const SideArrows arrows = ArrowsFor(side_);
  dockedIcon_ = ArrowIcon(arrows.docked);
  floatingIcon_ = ArrowIcon(arrows.floating);

  payload_->installEventFilter(this);
  payload_->hide();
  // The switch happens on the press, so the release and further moves still reach eventFilter()
  // with the payload already hidden; justUnDocked_ makes it ignore them.
  connect(arrow_, &QToolButton::pressed, this, &PaneAutoHide::toggleDock);

  QSettings settings;
  settings.beginGroup(SettingsKeys::kFilterDialogGroup);
  // The mode marks are set to the other mode so that the switch runs fully.
  if (settings.value(SettingsKey(this->objectName()), true).toBool()) {
    payload_->show();
    // With docked_ already true, dock() would only set the tooltip and the payload would never
    // enter the layout.
    docked_ = false;
    dock();
    // Records the mode at start; later switches are counted by toggleDock().
    UsageUIState()[this->objectName()] = QStringLiteral("Docked");
  } else {
    payload_->hide();
    docked_ = true;
    unDock();
    UsageUIState()[this->objectName()] = QStringLiteral("Floating");
  }
  // unDock() set the mark, but no press took place here, so the first hover may show the payload.
  justUnDocked_ = false;
}

// Defined here because the header only forward-declares ClockTimer, and unique_ptr needs the full
// type to delete it.
PaneAutoHide::~PaneAutoHide() = default;

bool PaneAutoHide::IsHoverTimerActive() const { return hoverTimer_->IsActive(); }

void PaneAutoHide::dock() {
  if (!docked_) {
    // The strip stays at the outer edge: on the left it comes before the payload, on the right and
    // at the bottom after it.
    if (side_ == kLeft)
      layout_->addWidget(payload_);
    else
      layout_->insertWidget(0, payload_);
    arrow_->setIcon(dockedIcon_);
    docked_ = true;
    hoverTimer_->Stop();
    payload_->show();
    StoreDocked(true);
  }
  arrow_->setToolTip(WrapToolTipText(
      tr("Click to un-dock the pane. This will make the central preview bigger. You can bring back "
         "the pane by hovering the mouse pointer over this area.")));
}

void PaneAutoHide::unDock() {
  if (docked_) {
    arrow_->setIcon(floatingIcon_);
    layout_->removeWidget(payload_);
    arrow_->show();
    payload_->setParent(window_);
    // setParent() hides the payload already, but only an explicit hide keeps it down when the
    // window itself is shown.
    payload_->hide();
    // The press that un-docks, and the moves right after it, leave the payload down.
    justUnDocked_ = true;
    updateGeometry();
    // Must be cleared before autoResizePayload(), which returns at once while docked.
    docked_ = false;
    autoResizePayload();
    hoverTimer_->Start(kHoverPollMs);
    RestartIdleClock();
    StoreDocked(false);
  }
  arrow_->setToolTip(WrapToolTipText(
      tr("Click to dock the pane. This will make the controls visible all the time.")));
}

void PaneAutoHide::autoResizePayload() {
  if (docked_) return;
  // A hint below the payload's minimum would let it overlap the strip.
  const QSize hint = payload_->sizeHint().expandedTo(payload_->minimumSize());
  const QSize strip = arrow_->size();
  const QPoint corner = window_->mapFromGlobal(arrow_->mapToGlobal(QPoint(0, 0)));
  // The corner is in window coordinates, as the payload is now the window's child. With a hint of
  // 260 x 150, a left strip of 20 x 500 at (0, 40) puts the payload at (20, 40), sized 260 x 500.
  // A right strip at x 980 puts it at x 720, and a bottom strip at y 700 puts it at y 550.
  switch (side_) {
    case kLeft:
      payload_->setGeometry(corner.x() + strip.width(), corner.y(), hint.width(), strip.height());
      break;
    case kRight:
      payload_->setGeometry(corner.x() - hint.width(), corner.y(), hint.width(), strip.height());
      break;
    default:
      payload_->setGeometry(corner.x(), corner.y() - hint.height(), strip.width(), hint.height());
      break;
  }
}

bool PaneAutoHide::eventFilter(QObject* watched, QEvent* event) {
  if (watched == arrow_) {
    if (IsMouseEvent(event->type()) && !payload_->isVisible() && !justUnDocked_) {
      if (!docked_) {
        ++UsageCounters()[objectName() + QStringLiteral(" Shown")];
        payload_->raise();
        payload_->show();
        hoverTimer_->Start(kHoverPollMs);
        RestartIdleClock();
      }
      justUnDocked_ = false;
    }
  } else if (watched == payload_) {
    if (event->type() == QEvent::Resize) {
      QWidget* holderParent = parentWidget();
      if (holderParent && holderParent->layout()) holderParent->layout()->update();
    } else if (IsMouseEvent(event->type()) && !docked_) {
      // Events accepted by the payload's child widgets do not arrive here; the polling in
      // onTimeOut() covers a pointer resting on those.
      RestartIdleClock();
    }
  }
  return QWidget::eventFilter(watched, event);
}

void PaneAutoHide::resizeEvent(QResizeEvent* event) {
  if (!docked_) autoResizePayload();
  QWidget::resizeEvent(event);
}

void PaneAutoHide::moveEvent(QMoveEvent* event) {
  if (!docked_) autoResizePayload();
  QWidget::moveEvent(event);
}

// Entering or leaving the holder ends the pause after un-docking, so the next move over the strip
// shows the payload.
void PaneAutoHide::enterEvent(QEvent* event) {
  justUnDocked_ = false;
  QWidget::enterEvent(event);
}

void PaneAutoHide::leaveEvent(QEvent* event) {
  justUnDocked_ = false;
  QWidget::leaveEvent(event);
}

void PaneAutoHide::toggleDock() {
  ++UsageCounters()[objectName() + QStringLiteral(" Toggled")];
  if (docked_) {
    unDock();
  } else {
    justUnDocked_ = false;
    dock();
  }
}

void PaneAutoHide::onTimeOut() {
  const QPoint pointer = CurrentPointerPosition().GlobalPos();
  if (arrow_->rect().contains(arrow_->mapFromGlobal(pointer))) RestartIdleClock();
  // A hidden payload holds no interest, though its rectangle stays put.
  if (payload_->isVisible() && payload_->rect().contains(payload_->mapFromGlobal(pointer)))
    RestartIdleClock();
  // With the last reset at 5000 ms, a tick at 6000 still keeps the payload and one at 6100 hides
  // it. The timer then rests until eventFilter() or unDock() starts it again.
  if (CurrentClock().ElapsedMs() - idleSinceMs_ <= kIdleHideMs) return;
  hoverTimer_->Stop();
  if (docked_) return;
  payload_->hide();
}

void PaneAutoHide::RestartIdleClock() { idleSinceMs_ = CurrentClock().ElapsedMs(); }

void PaneAutoHide::StoreDocked(bool docked) const {
  QSettings settings;
  settings.beginGroup(SettingsKeys::kFilterDialogGroup);
  settings.setValue(SettingsKey(objectName()), docked);
}
