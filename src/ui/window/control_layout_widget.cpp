/*
 * Builds the pane in one of two forms, fixed at construction by the style. The pointers of the
 * form not built stay null, and AddTopWidget relies on that to tell them apart. Tab changes reach
 * the currentTabChanged slot and leave as the currentChanged signal.
 */
#include "ui/window/control_layout_widget.h"

#include <QFrame>
#include <QTabBar>
#include <QVBoxLayout>

#include "app/base/base_graphics_application.h"
#include "ui/window/tab_widget.h"

namespace {

bool IsStackedStyle(int layoutStyle) { return layoutStyle == 1 || layoutStyle == 2; }

}  // namespace

ControlLayoutWidget::ControlLayoutWidget(int style) : layoutStyle(style) {
  auto* outer = new QVBoxLayout;
  outer->setContentsMargins(0, 0, 0, 0);
  if (IsStackedStyle(layoutStyle)) {
    setObjectName(QStringLiteral("rightSidePane"));
    auto* content = new QFrame;
    scrollArea = new TabWidget;
    scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollArea->SetPassWheel(false);
    scrollArea->setWidgetResizable(true);
    outer->addWidget(scrollArea);
    // Replaces (and destroys) the scroll area's own inner widget.
    scrollArea->setWidget(content);

    panelLayout = new QVBoxLayout(content);
    // Holds the content at its size hint, so panels taller than the pane scroll instead of being
    // squeezed.
    panelLayout->setSizeConstraint(QLayout::SetFixedSize);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);

    outer->setSpacing(0);
    outer->setSizeConstraint(QLayout::SetNoConstraint);
  } else {
    tabWidget = new ButtonTabWidget;
    tabWidget->setContentsMargins(0, 0, 0, 0);
    tabWidget->setObjectName(QStringLiteral("parameterPane"));
    QTabBar* bar = tabWidget->tabBar();
    bar->setStyleSheet(FontSizeStyleSheet(QStringLiteral("QTabBar"), 14, QString()));
    bar->setUsesScrollButtons(true);
    bar->setObjectName(QStringLiteral("rightSidePane"));
    outer->addWidget(tabWidget);
    connect(tabWidget, &QTabWidget::currentChanged, this, &ControlLayoutWidget::currentTabChanged);
  }
  // Also makes this widget the parent of the scroll area or tab widget, which were created without
  // one.
  setLayout(outer);
}

QWidget* ControlLayoutWidget::AddTopWidget(QWidget* widget) {
  // In the tabbed form the widget is handed back without being placed.
  if (scrollArea == nullptr) return widget;
  auto* outer = static_cast<QVBoxLayout*>(layout());
  // The count doubles as the scroll area's index: after two top widgets, the third goes in at 2.
  outer->insertWidget(topWidgetCount, widget, 0, Qt::AlignTop);
  ++topWidgetCount;
  return widget;
}

void ControlLayoutWidget::currentTabChanged(int index) { emit currentChanged(index); }
