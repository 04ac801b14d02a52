// The scroll area around the parameter panels, and the tab widget of the
// tabbed form of the parameter pane.
#pragma once

#include <QScrollArea>
#include <QTabWidget>

class QVBoxLayout;

class TabWidget : public QScrollArea {
  Q_OBJECT

 public:
  TabWidget();

  // The layout that receives the panels.
  QVBoxLayout* PanelLayout() const { return panelLayout; }
  void SetPassWheel(bool pass) { passWheel = pass; }

 protected:
  void wheelEvent(QWheelEvent* event) override;

 private:
  bool passWheel = true;
  QVBoxLayout* panelLayout = nullptr;
};

class ButtonTabWidget : public QTabWidget {
  Q_OBJECT

 public:
  explicit ButtonTabWidget(QWidget* parent = nullptr);
};
