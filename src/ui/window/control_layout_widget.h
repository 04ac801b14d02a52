// The right pane's container: fixed widgets on top (the navigator pane
// first), the parameter panels below them in a scroll area, or in tabs for
// layout styles other than 1 and 2.
#pragma once

#include <QWidget>

class ButtonTabWidget;
class QVBoxLayout;
class TabWidget;

class ControlLayoutWidget : public QWidget {
  Q_OBJECT

 public:
  explicit ControlLayoutWidget(int layoutStyle);

  // Stacked form: the widget goes above the scroll area, below the top
  // widgets added before it. Returns the widget.
  QWidget* AddTopWidget(QWidget* widget);

  int LayoutStyle() const { return layoutStyle; }
  // Null in the tabbed form.
  TabWidget* ScrollArea() const { return scrollArea; }
  QVBoxLayout* PanelLayout() const { return panelLayout; }
  // Null in the stacked form.
  ButtonTabWidget* Tabs() const { return tabWidget; }

 signals:
  void currentChanged(int index);

 public slots:
  void currentTabChanged(int index);

 private:
  int layoutStyle = 2;
  ButtonTabWidget* tabWidget = nullptr;
  QVBoxLayout* panelLayout = nullptr;
  TabWidget* scrollArea = nullptr;
  int topWidgetCount = 0;
};
