#include "ui/window/tab_widget.h"

#include <QBrush>
#include <QHBoxLayout>
#include <QPalette>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cstdlib>

TabWidget::TabWidget() {
  auto* row = new QHBoxLayout;
  row->setSizeConstraint(QLayout::SetFixedSize);
  row->setContentsMargins(4, 4, 4, 4);
  panelLayout = new QVBoxLayout;
  panelLayout->setSizeConstraint(QLayout::SetFixedSize);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  row->addLayout(panelLayout);
  row->addSpacing(10);
  auto* inner = new QWidget;
  inner->setObjectName(QStringLiteral("TabInner"));
  inner->setLayout(row);
  setWidget(inner);

  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

  // No fill: the pane shows what lies under it.
  QPalette palette = viewport()->palette();
  palette.setBrush(QPalette::All, QPalette::Window, QBrush());
  viewport()->setPalette(palette);
  setFrameShape(QFrame::NoFrame);
}

void TabWidget::wheelEvent(QWheelEvent* event) {
  const QPoint delta = event->angleDelta();
  const bool horizontal = std::abs(delta.x()) > std::abs(delta.y());
  // Left to the widgets around the pane, which may scroll sideways.
  if (horizontal && !passWheel) {
    event->ignore();
    return;
  }
  QScrollArea::wheelEvent(event);
}

ButtonTabWidget::ButtonTabWidget(QWidget* parent) : QTabWidget(parent) {}
