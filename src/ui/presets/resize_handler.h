// The preset browser's resize grip: a black strip at the browser's right
// edge with six short grey lines at its middle. The browser filters its
// mouse events and does the resizing; the grip only draws itself.
#pragma once

#include <QWidget>

class ResizeHandler : public QWidget {
  Q_OBJECT

 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent* event) override;
};
