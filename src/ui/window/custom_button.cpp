/*
 * Announces a double click by signal, then lets QToolButton handle the event.
 */
#include "ui/window/custom_button.h"

#include <QMouseEvent>

CustomButton::CustomButton(QWidget* parent) : QToolButton(parent) {}

void CustomButton::mouseDoubleClickEvent(QMouseEvent* event) {
  emit doubleClicked();
  QToolButton::mouseDoubleClickEvent(event);
}
