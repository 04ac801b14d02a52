// RadioGroupControl: a titled group of radio buttons in a grid of columns x
// rows, one int value per button, for a parameter with a few named modes.
// Checking a button reports its value and then an undo step. GUI thread
// only.
#pragma once

#include <QMap>
#include <QString>

#include "ui/controls/parameter_control.h"

class QGridLayout;
class QRadioButton;

class RadioGroupControl : public ParameterControl {
  Q_OBJECT

 public:
  RadioGroupControl(int key, const QString& title, const QString& tooltip, int columns, int rows);

  // Puts a button into the first free cell, row by row; does nothing when
  // the grid is full. A later button of the same value takes over the value.
  void AddButton(int value, const QString& text, const QString& tooltip);

  QVector<int> Keys() override { return {key_}; }

  // The top margin of the button grid for a font of that height: the
  // group box's title grows with the font.
  static int GridTopMargin(int fontHeight);

 public slots:
  // Checks the button of val, silently; an unknown value changes nothing.
  void SetValueWithKey(int key, QVariant val) override;
  void selectionChanged(bool checked);

 signals:
  void AddUndoStep();

 private:
  int columns_;
  int rows_;
  // Ordered by value; the buttons belong to the group box.
  QMap<int, QRadioButton*> buttons_;
  QGridLayout* grid_;
};
