/*
 * Translates between a parameter's int value and the list row that carries it. A value from the
 * host selects a row while the list's signals are blocked, so it is not sent back as an edit. A
 * row change that does signal goes out as the int stored in that row.
 */
#include "ui/controls/list_box_control.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

#include "ui/controls/combo_box.h"

ListBoxControl::ListBoxControl(int key, const QString& label, const QString& tooltip)
    : ParameterControl(key), list_(new ComboBoxKeyReject) {
  list_->setToolTip(tooltip);
  connect(list_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
          &ListBoxControl::OnSelectionChanged);
  // activated fires for the user's choices only, so a selection made in code adds no undo step.
  connect(list_, QOverload<int>::of(&QComboBox::activated), this, &ListBoxControl::OnActivated);

  auto* layout = new QHBoxLayout;
  layout->setContentsMargins(0, 0, 0, 0);
  auto* caption = new QLabel(label);
  caption->setToolTip(tooltip);
  layout->addWidget(caption, 1);
  layout->addWidget(list_, 3);
  setLayout(layout);
}

void ListBoxControl::AddItem(int value, const QString& text) { list_->addItem(text, value); }

void ListBoxControl::SetValueWithKey(int key, QVariant val) {
  if (key != key_) return;
  const QSignalBlocker blocker(list_);
  const int found = list_->findData(val, Qt::UserRole, Qt::MatchExactly);
  if (found >= 0) {
    list_->setCurrentIndex(found);
  } else if (val.toInt() < list_->count()) {
    // With three items, none carrying 2, a val of 2 selects row 1, the second item.
    list_->setCurrentIndex(val.toInt() - 1);
  } else if (list_->count() > 0) {
    list_->setCurrentIndex(0);
  }
}

void ListBoxControl::OnSelectionChanged(int index) {
  if (index == -1) {
    const QSignalBlocker blocker(list_);
    list_->setCurrentIndex(0);
    index = 0;
  }
  emit ValueChanged(key_, list_->itemData(index).toInt());
}

void ListBoxControl::OnActivated(int) { emit AddUndoStep(); }
