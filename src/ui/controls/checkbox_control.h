// CheckboxControl: one check box for a bool parameter. Unlike the other
// controls it reports a change of state handed in through SetValueWithKey
// (without an undo step); a click reports the new state and then an undo
// step. GUI thread only.
#pragma once

#include <QString>

#include "ui/controls/parameter_control.h"

class QCheckBox;

class CheckboxControl : public ParameterControl {
  Q_OBJECT

 public:
  CheckboxControl(int key, const QString& label, const QString& tooltip);

  QVector<int> Keys() override { return {key_}; }

 public slots:
  void SetValueWithKey(int key, QVariant val) override;

 protected slots:
  virtual void OnCheckboxStateChanged(int state);
  virtual void OnClicked(bool checked);

 signals:
  void AddUndoStep();

 private:
  QCheckBox* checkbox_;
};
