#include "ui/window/control_layout_widget.h"

#include <QVBoxLayout>

#include "ui/window/tab_widget.h"

ControlLayoutWidget::ControlLayoutWidget(int style) : layoutStyle(style) {}

QWidget* ControlLayoutWidget::AddTopWidget(QWidget* widget) { return widget; }

void ControlLayoutWidget::currentTabChanged(int index) { emit currentChanged(index); }
