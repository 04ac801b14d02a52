// ParameterControl: the contract of every widget that edits filter
// parameters. The host window hands values in through SetValueWithKey
// (shown, never reported back) and hears the user's edits as ValueChanged,
// then, once an edit is complete, AddUndoStep. Each concrete control
// declares its own AddUndoStep () signal; hosts connect it by name.
//
// What a host does with a control: connect its CurrentParametersChanged to
// SetValueWithKey, ValueChanged to its OnUIParameterChanged, AddUndoStep to
// its AddStepToUndoStack, and record the control under every key of Keys().
// GUI thread only.
#pragma once

#include <QVariant>
#include <QVector>
#include <QWidget>

class ParameterControl : public QWidget {
  Q_OBJECT

 public:
  // The four-character code of the parameter; controls of several keys
  // report them through Keys().
  explicit ParameterControl(int key, QWidget* parent = nullptr);

  int Key() const { return key_; }
  virtual QVector<int> Keys() = 0;

 public slots:
  // Shows val when key is one of the control's keys; anything else is
  // ignored.
  virtual void SetValueWithKey(int key, QVariant val) = 0;

 signals:
  // The user changed the value.
  void ValueChanged(int key, QVariant val);

 protected:
  int key_;
};
