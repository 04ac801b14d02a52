/*
 * Hands wheel events on to QScrollArea's own scrolling and adds no set-up in either constructor
 * body.
 */
#include "ui/window/tab_widget.h"

#include <QVBoxLayout>
#include <QWheelEvent>

TabWidget::TabWidget() {}

void TabWidget::wheelEvent(QWheelEvent* event) { QScrollArea::wheelEvent(event); }

ButtonTabWidget::ButtonTabWidget(QWidget* parent) : QTabWidget(parent) {}
