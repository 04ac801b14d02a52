// The right pane's container and the navigator pane on top of it.
#include <QPoint>
#include <QScrollBar>

#include "app/base/base_graphics_application.h"
#include "ui/controls/roll_up_control.h"
#include "ui/window/control_layout_widget.h"
#include "ui/window/filter_window.h"
#include "ui/window/tab_widget.h"

namespace {

// Room left around a panel that opens, so its neighbours stay in sight.
constexpr int kOpenedPanelMargin = 50;

}  // namespace

void FilterWindow::BuildSettingsPane() {
  settingsPane = new ControlLayoutWidget(LayoutStyle());
  parameterPane = settingsPane;
  settingsPane->setMinimumWidth(RightPaneWidth() + PaneSpacing());
  settingsPane->setObjectName(QStringLiteral("settingsPane"));
  settingsPane->setStyleSheet(FontSizeStyleSheet(QStringLiteral("QGroupBox"), 14, QString()));
  setStyleSheet(FontSizeStyleSheet(QStringLiteral("*"), 12, QString()));
  settingsPane->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  connect(settingsPane, &ControlLayoutWidget::currentChanged, this,
          [this](int) { currentTabChanged(); });
}

void FilterWindow::PlaceNavigatorPane() {
  if (LayoutStyle() != 2) return;
  KWRollUpControl* pane = BuildNavigatorPane();
  if (pane == nullptr) return;
  pane->setFixedWidth(static_cast<int>(RightPaneWidth() + PaneSpacing() * 0.75));
  if (settingsPane != nullptr && settingsPane->ScrollArea() != nullptr) {
    settingsPane->AddTopWidget(pane);
  } else {
    // Kept by the window all the same: the navigator lives in it.
    pane->setParent(this);
    pane->hide();
  }
}

void FilterWindow::RollUpToggled(bool visible, KWRollUpControl* roll_up_control) {
  if (!visible || roll_up_control == nullptr || settingsPane == nullptr) return;
  TabWidget* area = settingsPane->ScrollArea();
  if (area == nullptr) return;
  QWidget* content = area->widget();
  if (content == nullptr || !content->isAncestorOf(roll_up_control)) return;

  // Showing the body already ran the layouts up to the window.
  area->ensureWidgetVisible(roll_up_control->Body(), kOpenedPanelMargin, kOpenedPanelMargin);
  // The title never goes off the top, even for a body taller than the view.
  const int y = roll_up_control->mapTo(content, QPoint(0, 0)).y();
  QScrollBar* bar = area->verticalScrollBar();
  if (bar->value() > y) bar->setValue(y);
}
