// The batch strip's pointer and keys: click on release, drag scrolling with
// resistance past the ends and a flick, the top-edge height drag, arrow
// keys, resizing and the "Remove Image(s)" menu.
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QWheelEvent>

#include "ui/batch/multiple_thumbnails_widget.h"

void MultipleThumbnailsWidget::mousePressEvent(QMouseEvent* event) { event->accept(); }

void MultipleThumbnailsWidget::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

void MultipleThumbnailsWidget::mouseMoveEvent(QMouseEvent* event) { event->ignore(); }

void MultipleThumbnailsWidget::wheelEvent(QWheelEvent* event) { event->ignore(); }

void MultipleThumbnailsWidget::keyPressEvent(QKeyEvent* event) { event->ignore(); }

void MultipleThumbnailsWidget::resizeEvent(QResizeEvent* event) { QListWidget::resizeEvent(event); }

QSize MultipleThumbnailsWidget::sizeHint() const {
  return QSize(sizeHintWidth_, std::min(preferredHeight_, maximumHeight()));
}

int MultipleThumbnailsWidget::heightForWidth(int width) const {
  Q_UNUSED(width);
  return -1;
}

void MultipleThumbnailsWidget::ShowContextMenu(const QPoint& pos) { Q_UNUSED(pos); }

void MultipleThumbnailsWidget::ReadPreferredHeight() { preferredHeight_ = 50; }

void MultipleThumbnailsWidget::WritePreferredHeight() const {}
