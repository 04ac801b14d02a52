// The small widgets of the mask tool: the brush sliders, which keep their
// value in the settings store, the buttons that report the pointer over
// them, and the pens and brushes of the markers and the brush outline.
// GUI thread only.
#pragma once

#include <QBrush>
#include <QPen>
#include <QPushButton>
#include <QString>
#include <QVariant>

#include "ui/controls/slider_control.h"

class BrushSliderControl : public IntSliderControl {
  Q_OBJECT

 public:
  BrushSliderControl(int key, const QString& label, const QString& tooltip, int min, int max);

  // The settings key of a brush value: "Brush Control (<key>)" in group
  // "FilterDialog".
  static QString SettingKey(int key);

 public slots:
  // Stores what the slider holds: a value beyond the range is stored as
  // the slider clamped it, so the store and the brush agree.
  void StoreValueInRegistry(int key, QVariant value);

 signals:
  void mouseOnSlider(bool on);

 protected:
  void enterEvent(QEvent* event) override;
  void leaveEvent(QEvent* event) override;
};

class InPreviewButtonControl : public QPushButton {
  Q_OBJECT

 public:
  using QPushButton::QPushButton;

  // Parentless; an icon path that is not empty gives the icon at its
  // pixmap's size. Maximum width 80, mouse tracking on.
  static InPreviewButtonControl* Make(const QString& text, const QString& iconPath,
                                      const QString& tooltip);

 signals:
  void mouseOnButton(bool on);

 protected:
  void enterEvent(QEvent* event) override;
  void leaveEvent(QEvent* event) override;
};

// Ten pens and two gradient brushes, all from Qt's grey.
struct OutlineStyle {
  QPen pens[10];
  QBrush brushes[2];

  static OutlineStyle Make();
};
