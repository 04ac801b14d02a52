#include "ui/presets/resize_handler.h"

#include <QPainter>

void ResizeHandler::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const int w = width();
  const int h = height();
  painter.fillRect(0, 0, w, h, Qt::black);
  // Lines two rows high, four apart, over the 20 rows round the middle; a
  // grip lower than that clips them.
  for (int y = int(h / 2.0 - 10); double(y) <= h / 2.0 + 10; y += 4) {
    painter.fillRect(2, y, (w - 3) - 2 + 1, 2, Qt::darkGray);
  }
}
