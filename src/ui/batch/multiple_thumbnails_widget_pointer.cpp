// The batch strip's pointer and keys: click on release, drag scrolling with
// resistance past the ends and a flick, the top-edge height drag, arrow
// keys, resizing and the "Remove Image(s)" menu. The list view's own
// pointer and key handling is never used.
#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSettings>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "params/settings_keys.h"
#include "ui/batch/multiple_thumbnails_widget.h"
#include "ui/batch/strip_flick.h"
#include "ui/services/screen_info.h"

namespace {

bool ShowsResizeCursor(const QWidget& strip) { return strip.cursor().shape() == Qt::SizeVerCursor; }

// A plain click or menu on row leaves the selection alone when it already
// is that row by itself.
bool IsCurrentAndAlone(const QListWidget& strip, int row) {
  return strip.selectedItems().size() == 1 && row == strip.currentRow();
}

int ScaledMaximumItemSize(int iconWidth) { return int(std::floor(1.2 * iconWidth + 0.5)); }

}  // namespace

void MultipleThumbnailsWidget::mousePressEvent(QMouseEvent* event) {
  event->accept();
  pressedButtons_ = event->buttons();
  if (ShowsResizeCursor(*this)) {
    if (event->buttons() & Qt::LeftButton) {
      heightDragStart_ = event->globalPos();
      heightDragOriginPosition_ = pos();
      heightDragOriginHeight_ = height();
    }
    return;
  }
  if (event->buttons() & Qt::RightButton) return;

  dragging_ = false;
  pressPosition_ = event->pos();
  pressScrollValue_ = ScrollValue();
  scrollAnimation_->stop();
  RestartPressClock();
  dragSamples_.clear();
  dragSamples_.push_back({AlongStrip(event->pos()), PressClockMs()});
}

void MultipleThumbnailsWidget::mouseMoveEvent(QMouseEvent* event) {
  const bool leftHeld = event->buttons() & Qt::LeftButton;
  const int along = AlongStrip(event->pos());
  const int delta = along - AlongStrip(pressPosition_);
  if (leftHeld && !ShowsResizeCursor(*this) && (dragging_ || StripDrag::IsDragDelta(delta))) {
    dragging_ = true;
    dragSamples_.push_back({along, PressClockMs()});
    SetScrollValue(StripDrag::ResistedScrollValue(int64_t(pressScrollValue_) - delta,
                                                  softScrollMinimum_, softScrollMaximum_));
    event->accept();
    return;
  }

  if (!heightDragStart_.isNull()) {
    const int newHeight = StripDrag::HeightDragHeight(heightDragOriginHeight_, heightDragStart_.y(),
                                                      event->globalPos().y(), minimumHeight(),
                                                      maximumHeight());
    // Inside an auto-hiding pane the pane places the strip; elsewhere the
    // top edge follows the pointer and the bottom edge stays.
    if (!parentWidget() || !parentWidget()->inherits("PaneAutoHide")) {
      const int grown = newHeight - heightDragOriginHeight_;
      move(x(), heightDragOriginPosition_.y() - grown);
      resize(width(), newHeight);
    }
    preferredHeight_ = newHeight;
    updateGeometry();
  } else if (leftHeld) {
    if (ShowsResizeCursor(*this)) setCursor(savedCursor_);
  } else if (event->pos().y() < StripDrag::kResizeEdgePixels) {
    if (!ShowsResizeCursor(*this)) {
      savedCursor_ = cursor();
      setCursor(Qt::SizeVerCursor);
    }
  } else if (ShowsResizeCursor(*this)) {
    setCursor(savedCursor_);
  }
  event->ignore();
}

void MultipleThumbnailsWidget::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  const int releaseMs = PressClockMs();
  if (ShowsResizeCursor(*this)) {
    heightDragStart_ = QPoint();
    QResizeEvent resized(viewport()->size(), QSize(0, 0));
    resizeEvent(&resized);
    return;
  }

  if (dragging_ && dragSamples_.size() >= 2) {
    const StripScrollGlide glide =
        StripDrag::PlanFlick(dragSamples_, releaseMs, ScrollValue(), softScrollMinimum_,
                             softScrollMaximum_, animationDurationMs_);
    RunScrollAnimation(glide.from, glide.to, glide.durationMs, glide.curve);
  } else if (!(pressedButtons_ & Qt::RightButton)) {
    ClickAt(event->pos(), event->modifiers());
  }
  dragging_ = false;
}

void MultipleThumbnailsWidget::ClickAt(const QPoint& position, Qt::KeyboardModifiers modifiers) {
  QListWidgetItem* hit = itemAt(position);
  if (!hit) return;
  const int clickedRow = row(hit);
  const int current = currentRow();
  modifiers &= Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

  if (modifiers == Qt::NoModifier) {
    if (!IsCurrentAndAlone(*this, clickedRow))
      SetCurrentImageRow(clickedRow, QItemSelectionModel::ClearAndSelect, true, true, true);
  } else if (modifiers == Qt::ShiftModifier ||
             modifiers == (Qt::ShiftModifier | Qt::ControlModifier)) {
    const int first = std::max(0, std::min(clickedRow, current));
    const int last = std::max(clickedRow, current);
    const QItemSelection range(model()->index(first, 0), model()->index(last, 0));
    selectionModel()->select(range, QItemSelectionModel::ClearAndSelect);
    emit itemSelectionChanged();
  } else if (modifiers == Qt::ControlModifier && clickedRow != current) {
    hit->setSelected(!hit->isSelected());
    emit itemSelectionChanged();
  }
}

void MultipleThumbnailsWidget::wheelEvent(QWheelEvent* event) { event->ignore(); }

void MultipleThumbnailsWidget::keyPressEvent(QKeyEvent* event) {
  if (event->isAutoRepeat()) {
    event->ignore();
    return;
  }
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
      event->accept();
      GotoPreviousImage();
      break;
    case Qt::Key_Right:
    case Qt::Key_Down:
      event->accept();
      GotoNextImage();
      break;
    default:
      event->ignore();
      break;
  }
}

void MultipleThumbnailsWidget::resizeEvent(QResizeEvent* event) {
  QListWidget::resizeEvent(event);
  // The scroll area hands only its viewport's resizes here, and the items
  // live in the viewport, so its size (inside the style's border) counts,
  // also for the resize the end of a height drag sends.
  SetItemSizes(viewport()->width(), viewport()->height());

  const int iconWidth = iconSize().width();
  if (iconWidth > maximumItemSize_) {
    // Until the new thumbnails arrive the old ones are stretched to the new
    // size rather than left small in the grown cells.
    maximumItemSize_ = ScaledMaximumItemSize(iconWidth);
    const QSize size(maximumItemSize_, maximumItemSize_);
    for (int i = 0; i < count(); ++i) {
      QListWidgetItem* entry = item(i);
      const QIcon old = entry->icon();
      if (old.isNull()) continue;
      QIcon scaled;
      for (QIcon::Mode mode : {QIcon::Normal, QIcon::Selected}) {
        const QPixmap pixmap = old.pixmap(size, mode, QIcon::Off);
        if (!pixmap.isNull())
          scaled.addPixmap(pixmap.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation), mode,
                           QIcon::Off);
      }
      entry->setIcon(scaled);
    }
  }
  // A height drag re-renders the thumbnails once, at its release.
  if (heightDragStart_.isNull()) {
    maximumItemSize_ = ScaledMaximumItemSize(iconWidth);
    emit MaximumItemSizeChanged(maximumItemSize_);
  }
  SetCurrentImageRow(currentRow(), QItemSelectionModel::NoUpdate, false, false, false);
}

QSize MultipleThumbnailsWidget::sizeHint() const {
  return QSize(sizeHintWidth_, std::min(preferredHeight_, maximumHeight()));
}

int MultipleThumbnailsWidget::heightForWidth(int width) const {
  Q_UNUSED(width);
  return -1;
}

void MultipleThumbnailsWidget::ShowContextMenu(const QPoint& pos) {
  QListWidgetItem* hit = itemAt(pos);
  if (!hit) return;
  const int hitRow = row(hit);
  if (!hit->isSelected() && !IsCurrentAndAlone(*this, hitRow))
    SetCurrentImageRow(hitRow, QItemSelectionModel::ClearAndSelect, true, true, true);

  // A popup rather than a nested event loop: the strip may go while the
  // menu is open, and its entry then does nothing.
  auto* menu = new QMenu;
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QAction* remove = menu->addAction(tr("Remove Image(s)"));
  connect(remove, &QAction::triggered, this, &MultipleThumbnailsWidget::removeSelected);
  connect(this, &QObject::destroyed, menu, &QObject::deleteLater);
  menu->popup(viewport()->mapToGlobal(pos));
}

void MultipleThumbnailsWidget::ReadPreferredHeight() {
  const QVector<ScreenDescription> screens = CurrentScreenInfo().Screens();
  const int screenHeight = screens.isEmpty() ? 0 : screens.front().geometry.height();
  const QSettings settings;
  preferredHeight_ = StripDrag::RaisedPreferredHeight(
      ReadIntSetting(settings, SharedSettings::kBatchWidgetHeight,
                     StripDrag::DefaultPreferredHeight(screenHeight)));
}

void MultipleThumbnailsWidget::WritePreferredHeight() const {
  QSettings settings;
  WriteSetting(settings, SharedSettings::kBatchWidgetHeight, preferredHeight_);
}
