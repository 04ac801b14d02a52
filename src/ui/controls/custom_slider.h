// CustomSlider: the slider of a slider control. A left press jumps the
// handle to the click before the drag starts, a double-click is reported
// instead of handled, the wheel passes to the parent (a scrolling pane
// scrolls, the value stays), and a symmetric range (-max..max) shows a mark
// at its centre. Tick marks are never drawn; the tick position only places
// the groove and the handle.
#pragma once

#include <QSlider>

class CustomSlider : public QSlider {
  Q_OBJECT

 public:
  explicit CustomSlider(Qt::Orientation orientation, QWidget* parent = nullptr);

  // The slider value a left press at pos jumps to.
  int ValueAtPosition(const QPoint& pos) const;

 signals:
  void AddUndoStep();
  void mouseWasReleased();
  void mouseWentDown();
  void doubleClicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};
