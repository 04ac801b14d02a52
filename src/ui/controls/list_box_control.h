// ListBoxControl: a label and a drop-down list whose items carry int values,
// for parameters that take one of a few values (the medium, brush styles,
// the canvas texture). Choosing an item reports its value when the current
// item changes and then an undo step; choosing the current item again
// reports the undo step alone. GUI thread only.
#pragma once

#include <QString>

#include "ui/controls/parameter_control.h"

class ComboBoxKeyReject;

class ListBoxControl : public ParameterControl {
  Q_OBJECT

 public:
  ListBoxControl(int key, const QString& label, const QString& tooltip);

  // Appends an item showing text and carrying value.
  void AddItem(int value, const QString& text);

  QVector<int> Keys() override { return {key_}; }

 public slots:
  // Selects the item carrying val; failing that, val is taken as a 1-based
  // position when it is below the item count (0 leaves no item selected),
  // else the first item. Silent.
  void SetValueWithKey(int key, QVariant val) override;

 protected slots:
  virtual void OnSelectionChanged(int index);
  virtual void OnActivated(int index);

 signals:
  void AddUndoStep();

 private:
  ComboBoxKeyReject* list_;
};
