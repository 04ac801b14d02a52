/*
 * Lays out radio buttons in a grid of fixed size and maps int values to them. A host value finds
 * its button through the map and checks it with that button's signals blocked. A click arrives in
 * selectionChanged, which searches the same map for the checked button and reports its value.
 */
#include "ui/controls/radio_group_control.h"

#include <QFontInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

RadioGroupControl::RadioGroupControl(int key, const QString& title, const QString& tooltip, int columns,
                                     int rows)
    : ParameterControl(key), columns_(columns), rows_(rows), grid_(new QGridLayout) {
  auto* layout = new QVBoxLayout;
  layout->setContentsMargins(0, 0, 0, 0);
  setLayout(layout);

  // The font's pixel size: a 12 px font must give the base margin of 3, and
  // its metrics height is larger than 12.
  grid_->setContentsMargins(8, GridTopMargin(QFontInfo(font()).pixelSize()), 8, 8);
  auto* box = new QGroupBox(title, this);
  box->setLayout(grid_);
  box->setToolTip(tooltip);
  layout->addWidget(box);
}

// Up to 12 the margin stays 3; above that it grows by 1.5 per pixel, truncated. A height of 15
// gives 4.5, cut to 4, plus 3 makes 7.
int RadioGroupControl::GridTopMargin(int fontHeight) {
  return std::max(0, static_cast<int>((fontHeight - 12) * 1.5)) + 3;
}

void RadioGroupControl::AddButton(int value, const QString& text, const QString& tooltip) {
  for (int row = 0; row < rows_; ++row) {
    for (int column = 0; column < columns_; ++column) {
      if (grid_->itemAtPosition(row, column)) continue;
      auto* button = new QRadioButton(text);
      button->setMinimumHeight(15);
      if (!tooltip.isEmpty()) button->setToolTip(tooltip);
      buttons_[value] = button;
      grid_->addWidget(button, row, column, Qt::AlignLeft | Qt::AlignVCenter);
      connect(button, &QRadioButton::toggled, this, &RadioGroupControl::selectionChanged);
      return;
    }
  }
}

void RadioGroupControl::SetValueWithKey(int key, QVariant val) {
  if (key != key_) return;
  QRadioButton* button = buttons_.value(val.toInt());
  // The map yields a null pointer for a value without a button.
  if (!button) return;
  // The button left unchecked still says so; selectionChanged ignores that.
  const QSignalBlocker blocker(button);
  button->setChecked(true);
}

void RadioGroupControl::selectionChanged(bool checked) {
  // One click toggles two buttons, the old one off and the new one on. Reacting to both would
  // report twice and add two undo steps.
  if (!checked) return;
  for (auto it = buttons_.cbegin(); it != buttons_.cend(); ++it) {
    if (!it.value()->isChecked()) continue;
    emit ValueChanged(key_, it.key());
    emit AddUndoStep();
    return;
  }
}
