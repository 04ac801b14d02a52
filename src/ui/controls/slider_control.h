// SliderControl: a label, a slider and a numeric edit box for one numeric
// parameter, in integer or real mode (real mode runs the slider 0..1000).
// The slider may map onto the value range in two linear pieces that meet at
// the default (slider_mapping.h).
//
// What it reports: a press that jumps the handle and each drag step report
// ValueChanged; the release adds an undo step when the handle moved more
// than a fiftieth of the slider's range since the press. A value committed in
// the edit box reports ValueChanged, then AddUndoStep. A double-click
// restores the default. The wheel never changes the value; it passes on to
// the enclosing widgets. IntSliderControl is the integer form every slider
// of the program uses. GUI thread only.
#pragma once

#include <QString>

#include "ui/controls/parameter_control.h"
#include "ui/controls/slider_mapping.h"

class CustomSlider;
class QLabel;
class QVBoxLayout;
class SliderEditBox;

struct SliderSetup {
  QString label;
  QString tooltip;  // on the control and on its edit box
  double minimum = 0;
  double maximum = 100;
  // Fraction of the travel where the default sits; kept within 0..1, else
  // 0: one linear scale.
  double knee = 0;
  // Kept within the range (after rounding in integer mode), else the
  // minimum; only the knee mapping uses it.
  double defaultValue = 0;
  double step = 1;  // the edit box's arrow-key step
  bool integer = true;
  // 0 puts the label on its own row above the slider; a width puts it left
  // of the slider.
  int labelWidth = 0;
};

class SliderControl : public ParameterControl {
  Q_OBJECT

 public:
  SliderControl(int key, const SliderSetup& setup);

  QVector<int> Keys() override { return {key_}; }

  // The value of the slider's current position.
  double Value() const;

  // The value setToDefault restores when the parameter table has no entry
  // for the key; the minimum until set.
  void SetFallbackDefault(double value) { fallbackDefault_ = value; }

  CustomSlider* Slider() const { return slider_; }
  SliderEditBox* EditBox() const { return editBox_; }
  QLabel* Label() const { return label_; }

 public slots:
  void SetValueWithKey(int key, QVariant val) override;
  // The box's text changed: the slider follows, nothing is reported.
  virtual void partialChange(const QString& text);
  // The user moved the slider.
  virtual void OnSliderValueChanged(int position);
  virtual void EmitUndoStep();
  virtual void setToDefault();
  void SliderMouseDown();
  void SliderMouseUp();
  // The box committed a value.
  void onSpinBoxChanged(int value);
  void onSpinBoxChanged(double value);

 public:
  // ValueChanged with the int nearest to value (halves upward) in integer
  // mode, the value itself in real mode.
  virtual void EmitValueChanged(double value);

 signals:
  void AddUndoStep();

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  // Kept virtual for sliders that report hovering.
  void enterEvent(QEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  // The slider moves to the position of value without reporting it.
  void PlaceSliderSilently(double value);
  // The box shows value without reporting it.
  void ShowInBoxSilently(double value);

  CustomSlider* slider_;
  QVBoxLayout* layout_;
  QLabel* label_;
  SliderEditBox* editBox_;
  SliderScale scale_;
  bool integer_;
  double fallbackDefault_;
  int pressPosition_;
};

class IntSliderControl : public SliderControl {
  Q_OBJECT

 public:
  IntSliderControl(int key, const QString& label, const QString& tooltip, int min, int max,
                   int labelWidth);
};
