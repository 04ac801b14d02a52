/*
 * Turns drags on a dial and numbers typed in a box into one angle that both show. A press starts a
 * drag; eventFilter() then passes moves to the virtual UpdateAngleFromCursor(), which leads to
 * newRotation, and EndDrag() closes with sendUndoStep. RotationControl normalises what arrives
 * from either side, passes it to the other and emits ValueChanged. It blocks the box's signals
 * while writing to it, so a dial move does not return as a typed edit.
 */
#include "ui/controls/rotation_control.h"

#include <QApplication>
#include <QCursor>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "ui/controls/slider_edit_box.h"

namespace {

// The dial's own approximation of pi: it puts the cursor just below the
// right-hand horizontal at 359 and just above it at 0.
constexpr double kDialPi = 3.141592654;
constexpr double kRadiansPerDegree = 0.017453292;

// Degrees counter-clockwise from the right of the cursor offset (dx, dy),
// screen y growing downward.
int CursorAngle(double dx, double dy) { return int((std::atan2(dy, -dx) + kDialPi) * 180.0 / kDialPi); }

}  // namespace

RotationCanvas::RotationCanvas(QWidget* parent) : QWidget(parent) {}

void RotationCanvas::SetAngle(int angle) {
  angle_ = angle;
  update();
}

void RotationCanvas::TurnAround(const QPoint& pivot) {
  const QPoint centre = mapToGlobal(pivot);
  const QPoint cursor = QCursor::pos();
  const double dx = cursor.x() - centre.x();
  const double dy = cursor.y() - centre.y();
  // With the cursor on the pivot there is no direction: the needle keeps its angle and nothing is
  // emitted.
  if (std::fabs(dx) <= 1e-12 && std::fabs(dy) <= 1e-12) return;
  // Straight up, offset (0, -20), atan2 gives -pi/2 and the angle is 90. Exactly level on the
  // right, the sum falls just short of a full turn and int() cuts it to 359.
  angle_ = CursorAngle(dx, dy);
  update();
  emit newRotation(angle_);
}

void RotationCanvas::UpdateAngleFromCursor() { TurnAround(QPoint((width() - 1) / 2, (height() - 1) / 2)); }

void RotationCanvas::mousePressEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) {
    QWidget::mousePressEvent(event);
    return;
  }
  // A further press during a drag only turns the needle; the filter and the grab are taken once.
  if (!dragging_) {
    dragging_ = true;
    qApp->installEventFilter(this);
    // X11 reports a release over another program's window only to a grab.
    grabMouse();
  }
  UpdateAngleFromCursor();
}

bool RotationCanvas::eventFilter(QObject* watched, QEvent* event) {
  if (!dragging_) return false;
  // Tested before the widget check below because Qt sends this event to the application object,
  // which is not a widget.
  if (event->type() == QEvent::ApplicationDeactivate) {
    // The release will go to whichever program is active now.
    EndDrag();
    return false;
  }
  // Mouse events reach a window first and then its widget; acting on the
  // widget's copy leaves Qt's own routing of the window's copy intact.
  if (!watched->isWidgetType()) return false;
  switch (event->type()) {
    case QEvent::MouseMove:
      // No button held: the release happened where this program did not hear it.
      if (static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton) {
        EndDrag();
      } else {
        UpdateAngleFromCursor();
      }
      return true;
    case QEvent::MouseButtonRelease:
      EndDrag();
      return true;
    default:
      return false;
  }
}

// Clears dragging_ first, so eventFilter() ignores whatever arrives while the grab is released.
// The last angle goes out before the undo step, so the step follows the final value.
void RotationCanvas::EndDrag() {
  dragging_ = false;
  qApp->removeEventFilter(this);
  releaseMouse();
  UpdateAngleFromCursor();
  emit sendUndoStep();
}

QPen RotationCanvas::DialPen() const {
  const QWidget* holder = parentWidget() ? parentWidget() : this;
  const QColor colour(holder->isEnabled() ? "#e0e0e0" : "#999999");
  return QPen(colour, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

void RotationCanvas::DrawKnob(QPainter& painter, const QPointF& tip) {
  painter.setBrush(QBrush(Qt::black, Qt::SolidPattern));
  painter.drawEllipse(tip, 4.0, 4.0);
  painter.setBrush(QBrush(Qt::black, Qt::SolidPattern));
  painter.drawEllipse(tip, 3.5, 3.5);
}

void RotationCanvas::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(DialPen());
  painter.setBrush(Qt::NoBrush);
  const QPointF centre(width() * 0.5, height() * 0.5);
  const int r = width() / 2 - 10;
  painter.drawEllipse(QRectF(centre.x() - r, centre.y() - r, 2.0 * r, 2.0 * r));
  const double theta = angle_ * kRadiansPerDegree;
  // The minus turns counter-clockwise angles into screen y, which grows downward: 90 puts the tip
  // above the centre.
  const QPointF tip(centre.x() + r * std::cos(-theta), centre.y() + r * std::sin(-theta));
  painter.drawLine(centre, tip);
  DrawKnob(painter, tip);
}

// Overridden so that the base class's press and drag code turns around the quarter dial's corner,
// (12, 42) at 55 pixels, instead of the middle.
void InclinationCanvas::UpdateAngleFromCursor() { TurnAround(QPoint(12, height() - 13)); }

void InclinationCanvas::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(DialPen());
  painter.setBrush(Qt::NoBrush);
  const int rx = width() - 24;
  const int ry = height() - 24;
  // The quarter pie's centre is (12, height - 12); its arc runs from the
  // right end up to the top.
  painter.drawPie(QRectF(12 - rx, 12, 2.0 * rx, 2.0 * ry), 0, 90 * 16);
  const double theta = Angle() * kRadiansPerDegree;
  const QPointF pivot(12, ry + 12);
  // rx serves both axes, so the tip meets the arc only on a square dial; the fixed 55 x 55 size
  // gives rx = ry = 31.
  const QPointF tip(12 + rx * std::cos(-theta), ry + 12 + rx * std::sin(-theta));
  painter.drawLine(pivot, tip);
  DrawKnob(painter, tip);
}

RotationControl::RotationControl(int key, const QString& label, const QString& tooltip, bool inclination)
    : ParameterControl(key), maximum_angle_(inclination ? 90 : 360) {
  setToolTip(tooltip);
  setMinimumSize(100, 60);

  edit_box_ = new SliderEditBox();
  edit_box_->SetIntRange(0, maximum_angle_);
  edit_box_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  auto* text = new QLabel(label);

  auto* grid = new QGridLayout();
  grid->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  grid->setContentsMargins(0, 0, 0, 0);
  dial_ = inclination ? new InclinationCanvas(this) : new RotationCanvas(this);
  dial_->setMinimumSize(55, 55);
  dial_->setMaximumSize(55, 55);
  dial_->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(dial_, 0, 0, 2, 1);
  grid->addWidget(text, 0, 1, Qt::AlignLeft | Qt::AlignBottom);
  grid->addWidget(edit_box_, 1, 1, Qt::AlignLeft | Qt::AlignTop);
  setLayout(grid);

  connect(edit_box_, &QLineEdit::editingFinished, this, &RotationControl::EmitUndoStep);
  connect(edit_box_, QOverload<int>::of(&SliderEditBox::valueChanged), this, &RotationControl::onSpinBoxChanged);
  connect(dial_, &RotationCanvas::sendUndoStep, this, &RotationControl::EmitUndoStep);
  connect(dial_, &RotationCanvas::newRotation, this, &RotationControl::updateSpinBox);
}

// On the full dial 360 becomes 0 and 725 becomes 5. On the quarter dial the split is 225, halfway
// between 90 and 360: 100 and 225 become 90, 226 and 300 become 0. A negative angle passes
// unchanged there.
int RotationControl::Normalized(int a) const {
  if (maximum_angle_ == 360) return a % 360;
  if (a <= 90) return a;
  return a > (90 + 360) / 2 ? 0 : 90;
}

void RotationControl::SetValueWithKey(int in_key, QVariant val) {
  if (in_key != key_) return;
  const int a = Normalized(val.toInt());
  angle_ = a;
  dial_->SetAngle(a);
  edit_box_->blockSignals(true);
  edit_box_->SetIntValue(a);
  edit_box_->blockSignals(false);
}

// ValueChanged goes out before angle_ changes, so a slot that calls Angle() meanwhile reads the
// old value. The undo step is not sent here but on the box's editingFinished.
void RotationControl::onSpinBoxChanged(int val) {
  const int a = Normalized(val);
  emit ValueChanged(key_, a);
  angle_ = a;
  dial_->SetAngle(a);
}

void RotationControl::updateSpinBox(int val) {
  const int b = Normalized(val);
  edit_box_->blockSignals(true);
  edit_box_->SetIntValue(b);
  edit_box_->blockSignals(false);
  // The canvas already holds the raw angle; on the quarter dial a cursor at 300 must be pulled
  // back to 0.
  if (b != val) dial_->SetAngle(b);
  emit ValueChanged(key_, b);
}

void RotationControl::EmitUndoStep() { emit AddUndoStep(); }
