// RotationControl: an angle in whole degrees, turned on a small dial or typed
// into a SliderEditBox. The full dial (RotationCanvas) covers 0..359 for
// stroke and light directions, the quarter dial (InclinationCanvas) 0..90 for
// the light's inclination. Angles run counter-clockwise from the right.
//
// While the dial is dragged it grabs the mouse and filters the events of the
// whole application, so the drag follows the cursor anywhere and no other
// widget sees the moves. The drag ends at the first button release, and also
// when a move arrives with no button held or the application is deactivated:
// both mean the release went to another program, and without them the mode
// would swallow the mouse for good. GUI thread only.
#pragma once

#include <QVariant>
#include <QVector>
#include <QWidget>

#include "ui/controls/parameter_control.h"

class SliderEditBox;

class RotationCanvas : public QWidget {
  Q_OBJECT

 public:
  explicit RotationCanvas(QWidget* parent = nullptr);

  // The needle's direction in degrees; repaints.
  void SetAngle(int angle);
  int Angle() const { return angle_; }
  bool IsDragging() const { return dragging_; }

  // Turns the needle toward the global cursor position and reports it, on
  // every call, changed or not.
  virtual void UpdateAngleFromCursor();

 signals:
  void newRotation(int angle);
  void sendUndoStep();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

  // The pen: light, or grey while the control holding the dial is disabled.
  QPen DialPen() const;
  // The black knob at the needle's tip.
  static void DrawKnob(QPainter& painter, const QPointF& tip);
  // Turns toward the cursor around pivot, given in the dial's pixels.
  void TurnAround(const QPoint& pivot);

 private:
  void EndDrag();

  int angle_ = 0;
  bool dragging_ = false;
};

class InclinationCanvas : public RotationCanvas {
  Q_OBJECT

 public:
  using RotationCanvas::RotationCanvas;

  void UpdateAngleFromCursor() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class RotationControl : public ParameterControl {
  Q_OBJECT

 public:
  // inclination true builds the quarter dial.
  RotationControl(int key, const QString& label, const QString& tooltip, bool inclination);

  QVector<int> Keys() override { return {key_}; }

  // The angle last taken from a value or from the box.
  int Angle() const { return angle_; }

 public slots:
  void SetValueWithKey(int in_key, QVariant val) override;
  void onSpinBoxChanged(int val);
  void updateSpinBox(int val);
  virtual void EmitUndoStep();

 signals:
  void AddUndoStep();

 private:
  // The full dial keeps the remainder of 360 (with the sign of a); the
  // quarter dial pins an angle past its quarter to the nearer end.
  int Normalized(int a) const;

  SliderEditBox* edit_box_;
  RotationCanvas* dial_;
  int angle_ = 0;
  int maximum_angle_;
};
