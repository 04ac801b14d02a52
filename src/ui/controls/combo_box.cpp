#include "ui/controls/combo_box.h"

#include <QCoreApplication>
#include <QKeyEvent>

ComboBox::ComboBox(QWidget* parent) : QComboBox(parent) {
  connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &ComboBox::sanitize);
}

void ComboBox::sanitize(int new_index) {
  if (new_index == -1) {
    if (last_valid_index_ != -1) setCurrentIndex(last_valid_index_);
    return;
  }
  last_valid_index_ = new_index;
  emit sanitizedCurrentIndexChanged(new_index);
}

ComboBoxKeyReject::ComboBoxKeyReject(QWidget* parent) : ComboBox(parent) {}

bool ComboBoxKeyReject::IsRejectedKey(int key) {
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return true;
  switch (key) {
    case Qt::Key_B:
    case Qt::Key_E:
    case Qt::Key_M:
    case Qt::Key_O:
    case Qt::Key_BracketLeft:
    case Qt::Key_BracketRight:
      return true;
    default:
      return false;
  }
}

void ComboBoxKeyReject::keyPressEvent(QKeyEvent* event) {
  QWidget* above = parentWidget();
  // A list without a parent has no one to hand the key to and keeps it.
  if (above && !event->isAutoRepeat() && IsRejectedKey(event->key())) {
    // Delivered as any unaccepted key press would be: it travels on up from
    // the parent. Accepted here so the list's own delivery stops.
    QCoreApplication::sendEvent(above, event);
    event->accept();
    return;
  }
  ComboBox::keyPressEvent(event);
}
