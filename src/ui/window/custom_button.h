// A tool button that also reports double clicks: a double click on the
// zoom tool zooms the preview to 1:1.
#pragma once

#include <QToolButton>

class CustomButton : public QToolButton {
  Q_OBJECT

 public:
  explicit CustomButton(QWidget* parent = nullptr);

 signals:
  void doubleClicked();

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};
