#include "ui/controls/custom_slider.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>

CustomSlider::CustomSlider(Qt::Orientation orientation, QWidget* parent)
    : QSlider(orientation, parent) {}

int CustomSlider::ValueAtPosition(const QPoint& pos) const {
  QStyleOptionSlider option;
  initStyleOption(&option);
  const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
  const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
  // The handle's centre can travel from one end of the groove to the other,
  // less half a handle at each end.
  if (orientation() == Qt::Horizontal) {
    const int half = handle.width() / 2;
    const int start = groove.left() + half;
    const int span = groove.right() - half - start;
    return QStyle::sliderValueFromPosition(minimum(), maximum(), pos.x() - start, span,
                                           option.upsideDown);
  }
  const int half = handle.height() / 2;
  const int start = groove.top() + half;
  const int span = groove.bottom() - half - start;
  return QStyle::sliderValueFromPosition(minimum(), maximum(), pos.y() - start, span,
                                         option.upsideDown);
}

void CustomSlider::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    emit mouseWentDown();
    setValue(ValueAtPosition(event->pos()));
    event->accept();
  }
  // The handle now lies under the cursor, so QSlider starts dragging it.
  QSlider::mousePressEvent(event);
}

void CustomSlider::mouseReleaseEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) {
    emit mouseWasReleased();
    emit AddUndoStep();
  }
  QSlider::mouseReleaseEvent(event);
}

void CustomSlider::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  emit doubleClicked();
}

void CustomSlider::wheelEvent(QWheelEvent* event) { event->ignore(); }

void CustomSlider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QStyleOptionSlider option;
  initStyleOption(&option);

  option.subControls = QStyle::SC_SliderGroove;
  style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);

  if (minimum() == -maximum()) {
    painter.save();
    painter.setPen(Qt::black);
    const int x = width() / 2 - 1;
    painter.drawLine(x, 3, x, height() / 2 - 5);
    painter.restore();
  }

  option.subControls = QStyle::SC_SliderHandle;
  if (isSliderDown()) {
    option.activeSubControls = QStyle::SC_SliderHandle;
    option.state |= QStyle::State_Sunken;
  }
  // A style sheet paints the widget's background on every pass; kept to the
  // handle, it leaves the groove and the mark standing.
  painter.setClipRect(
      style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this));
  style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
}
