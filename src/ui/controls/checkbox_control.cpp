/*
 * Wraps a check box and turns its two signals into ValueChanged and AddUndoStep for the one key it
 * holds.
 */
#include "ui/controls/checkbox_control.h"

#include <QCheckBox>
#include <QVBoxLayout>

CheckboxControl::CheckboxControl(int key, const QString& label, const QString& tooltip)
    : ParameterControl(key), checkbox_(new QCheckBox(label)) {
  setToolTip(tooltip);
  connect(checkbox_, &QCheckBox::stateChanged, this, &CheckboxControl::OnCheckboxStateChanged);
  connect(checkbox_, &QCheckBox::clicked, this, &CheckboxControl::OnClicked);
  auto* layout = new QVBoxLayout;
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(checkbox_);
  setLayout(layout);
}

void CheckboxControl::SetValueWithKey(int key, QVariant val) {
  // The box's signals stay live: the host hears of a change of state.
  if (key == key_) checkbox_->setChecked(val.toBool());
}

// Qt emits stateChanged before clicked, so on a click the value goes out ahead of the undo step; a
// partially checked box counts as true.
void CheckboxControl::OnCheckboxStateChanged(int state) { emit ValueChanged(key_, state != Qt::Unchecked); }

void CheckboxControl::OnClicked(bool) { emit AddUndoStep(); }
