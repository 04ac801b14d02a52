// RandomSeedControl: the random seed in a four-digit field beside a button
// that draws a new one (1 .. 9998). A typed seed is taken when the field
// loses focus, and reported only when it differs from the filter's current
// seed; an empty or out-of-range field shows the stored seed again. GUI
// thread only.
#pragma once

#include "image/random_generator.h"
#include "ui/controls/parameter_control.h"

class QLineEdit;
class QPushButton;

class RandomSeedControl : public ParameterControl {
  Q_OBJECT

 public:
  explicit RandomSeedControl(int key);

  QVector<int> Keys() override { return {key_}; }
  bool eventFilter(QObject* obj, QEvent* event) override;

 public slots:
  // Shows val, cut to the field's four characters, and keeps it as the
  // stored seed. Silent.
  void SetValueWithKey(int key, QVariant val) override;
  // Takes the field's seed; runs on focus-out after the user edited it.
  virtual void OnValueChanged();
  void OnButtonPressed();

 signals:
  void AddUndoStep();

 private:
  void ShowSeed(int seed);

  const int lowest_seed_ = 1;
  const int highest_seed_ = 9999;
  int stored_seed_ = 1;
  // The user typed since the field was last set: a shown value, which may
  // be cut to four digits, must never come back as an edit.
  bool edited_ = false;
  QPushButton* button_;
  QLineEdit* field_;
  RandomGenerator generator_;
};
