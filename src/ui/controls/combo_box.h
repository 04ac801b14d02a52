// The drop-down lists of the parameter controls.
//
// ComboBox never rests on "no item" once it had one: an index of -1 (the
// model emptied under it, a removed current row) falls back to the last
// valid index. ComboBoxKeyReject also hands the keys the effect window uses
// as shortcuts to the widgets above it instead of searching its items with
// them. GUI thread only.
#pragma once

#include <QComboBox>

class ComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit ComboBox(QWidget* parent = nullptr);

 signals:
  // currentIndexChanged without the passing -1.
  void sanitizedCurrentIndexChanged(int index);

 public slots:
  void sanitize(int new_index);

 private:
  int last_valid_index_ = -1;
};

class ComboBoxKeyReject : public ComboBox {
  Q_OBJECT

 public:
  explicit ComboBoxKeyReject(QWidget* parent = nullptr);

  // The keys that go up instead of to the list: digits, B, E, M, O, [ and ],
  // with any modifiers; their auto-repeats stay with the list.
  static bool IsRejectedKey(int key);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};
