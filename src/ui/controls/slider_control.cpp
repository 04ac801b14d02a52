/*
 * Keeps a slider and a number box on one value and reports changes as ValueChanged and
 * AddUndoStep. scale_ maps slider positions to values: an integer control uses its rounded range
 * as positions, a real one 0 to 1000. A slider move is reported at once, with its undo step left
 * to the mouse release; a value committed in the box sends both together; text still being typed
 * only moves the slider. Writes from one widget to the other block signals, or one edit would be
 * reported twice.
 */
#include "ui/controls/slider_control.h"

#include <cmath>

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "params/filter_parameter_table.h"
#include "ui/controls/custom_slider.h"
#include "ui/controls/slider_edit_box.h"
#include "ui/services/screen_info.h"

namespace {

// Real mode runs the slider over this many positions.
constexpr int kRealSliderPositions = 1000;

// Replaces NaN only; infinity passes. Converting NaN to an int is undefined behaviour, so it must
// not get as far as a slider position.
double NumberOrZero(double x) { return std::isnan(x) ? 0.0 : x; }

}  // namespace

SliderControl::SliderControl(int key, const SliderSetup& setup)
    : ParameterControl(key),
      slider_(new CustomSlider(Qt::Horizontal, this)),
      layout_(new QVBoxLayout),
      label_(new QLabel(setup.label, this)),
      editBox_(nullptr),
      integer_(setup.integer) {
  setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Maximum);

  slider_->setFocusPolicy(Qt::NoFocus);
  slider_->setTickPosition(QSlider::TicksAbove);
  slider_->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Maximum);
  connect(slider_, &CustomSlider::doubleClicked, this, &SliderControl::setToDefault);

  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  auto* row = new QHBoxLayout;
  row->setSpacing(0);
  if (setup.labelWidth <= 0) {
    label_->setContentsMargins(0, 0, 0, 0);
    layout_->addWidget(label_);
  } else {
    label_->setMinimumWidth(setup.labelWidth);
    label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label_->setContentsMargins(0, 0, ScaleForScreenDpi(6), 0);
    row->addWidget(label_);
    row->addSpacing(4);
  }
  row->addWidget(slider_);
  editBox_ = new SliderEditBox(this);
  row->addWidget(editBox_);
  layout_->addLayout(row);
  setLayout(layout_);

  // Connected before the ranges are set, which is why the set-up below blocks signals: setRange()
  // can move the slider, and OnSliderValueChanged() would report that through a scale_ not yet
  // filled in.
  connect(slider_, &QSlider::valueChanged, this, &SliderControl::OnSliderValueChanged);
  connect(editBox_, &QLineEdit::textChanged, this, &SliderControl::partialChange);
  connect(slider_, &CustomSlider::mouseWasReleased, this, &SliderControl::SliderMouseUp);
  connect(slider_, &CustomSlider::mouseWentDown, this, &SliderControl::SliderMouseDown);

  if (integer_) {
    const int minimum = RoundHalfUp(setup.minimum);
    const int maximum = RoundHalfUp(setup.maximum);
    {
      const QSignalBlocker quiet(editBox_);
      editBox_->SetInteger(true);
      editBox_->setMinimumWidth(SliderEditBox::WidthForMaximum(maximum));
      editBox_->setValidator(new QIntValidator(minimum, maximum, editBox_));
    }
    {
      const QSignalBlocker quiet(slider_);
      slider_->setRange(minimum, maximum);
    }
    // The mapping's slider ends keep the numbers as given.
    scale_.sliderMinimum = setup.minimum;
    scale_.sliderMaximum = setup.maximum;
    scale_.minimum = minimum;
    scale_.maximum = maximum;
    editBox_->SetIntStep(RoundHalfUp(setup.step));
  } else {
    {
      const QSignalBlocker quiet(editBox_);
      editBox_->SetInteger(false);
      editBox_->setValidator(new DoubleMaxValidator(setup.minimum, setup.maximum, 2, editBox_));
      editBox_->setMinimumWidth(SliderEditBox::WidthForMaximum(setup.maximum));
    }
    {
      const QSignalBlocker quiet(slider_);
      slider_->setRange(0, kRealSliderPositions);
    }
    scale_.sliderMinimum = 0;
    scale_.sliderMaximum = kRealSliderPositions;
    scale_.minimum = setup.minimum;
    scale_.maximum = setup.maximum;
    editBox_->SetRealStep(setup.step);
  }

  // A knee outside 0..1, NaN included, becomes 0; a default outside the range becomes the minimum.
  scale_.knee = setup.knee >= 0 && setup.knee <= 1 ? setup.knee : 0;
  scale_.defaultValue = setup.defaultValue >= scale_.minimum && setup.defaultValue <= scale_.maximum
                            ? setup.defaultValue
                            : scale_.minimum;
  // Where setToDefault() goes when the parameter table lacks the key: the minimum, whatever
  // setup.defaultValue is.
  fallbackDefault_ = scale_.minimum;
  pressPosition_ = slider_->value();

  label_->setText(setup.label);
  setToolTip(setup.tooltip);
  editBox_->setToolTip(setup.tooltip);

  // Connected last, so nothing the box does during set-up is reported as an edit.
  connect(editBox_, qOverload<int>(&SliderEditBox::valueChanged), this,
          qOverload<int>(&SliderControl::onSpinBoxChanged));
  connect(editBox_, qOverload<double>(&SliderEditBox::valueChanged), this,
          qOverload<double>(&SliderControl::onSpinBoxChanged));
}

// Read from the slider, so a real control returns one of at most 1001 values, which can differ
// from a finer number in the box.
double SliderControl::Value() const { return SliderValueOfPosition(scale_, slider_->value()); }

void SliderControl::SetValueWithKey(int key, QVariant val) {
  if (key != key_) return;
  const double value = NumberOrZero(val.toDouble());
  PlaceSliderSilently(value);
  // Not clamped here: the box clamps to its validator's range.
  ShowInBoxSilently(value);
}

// Text that is no number yet, such as an empty box or a lone minus, counts as 0. Nothing is
// reported until the box emits valueChanged.
void SliderControl::partialChange(const QString& text) { PlaceSliderSilently(text.toDouble()); }

void SliderControl::OnSliderValueChanged(int position) {
  // A QSignalBlocker restores the state it found, so the box stays blocked after
  // ShowInBoxSilently() ends its own block, right through selectAll().
  const QSignalBlocker quietBox(editBox_);
  const QSignalBlocker quietSlider(slider_);
  editBox_->setFocus(Qt::TabFocusReason);
  const double value = SliderValueOfPosition(scale_, position);
  EmitValueChanged(value);
  ShowInBoxSilently(value);
  editBox_->selectAll();
}

void SliderControl::EmitUndoStep() { emit AddUndoStep(); }

void SliderControl::setToDefault() {
  const FilterParameterTable& table = FilterParameterTable::Instance();
  if (!table.Contains(key_)) {
    // Live, so the host hears it as an ordinary slider move: one
    // ValueChanged, no undo step, and nothing when the slider stays put.
    slider_->setValue(SliderPositionOfValue(scale_, fallbackDefault_));
    return;
  }
  const QVariant tableDefault = table.DefaultValue(key_);
  const double value = integer_ ? tableDefault.toInt() : tableDefault.toDouble();
  ShowInBoxSilently(value);
  // Value first, undo step second, as in onSpinBoxChanged(). The slider moves silently, or
  // OnSliderValueChanged() would report the value again.
  EmitValueChanged(value);
  EmitUndoStep();
  PlaceSliderSilently(value);
}

void SliderControl::SliderMouseDown() { pressPosition_ = slider_->value(); }

// Compares with the position kept at the press, so a drag that sent many ValueChanged signals
// gives at most one undo step.
void SliderControl::SliderMouseUp() {
  const QSignalBlocker quietSlider(slider_);
  const QSignalBlocker quietBox(editBox_);
  if (SliderMoveIsUndoStep(pressPosition_, slider_->value(), slider_->minimum(), slider_->maximum()))
    EmitUndoStep();
}

void SliderControl::onSpinBoxChanged(int value) {
  EmitValueChanged(value);
  EmitUndoStep();
  PlaceSliderSilently(value);
}

void SliderControl::onSpinBoxChanged(double value) {
  EmitValueChanged(value);
  EmitUndoStep();
  PlaceSliderSilently(value);
}

void SliderControl::EmitValueChanged(double value) {
  // An if rather than ?:, which would bring both results to one type and send integers as doubles.
  if (integer_)
    emit ValueChanged(key_, RoundHalfUp(value));
  else
    emit ValueChanged(key_, value);
}

// Takes double-clicks that land beside the slider, such as on the label; the slider's own arrive
// through its doubleClicked signal.
void SliderControl::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  setToDefault();
}

// Ignored, so a scrolling pane scrolls and the value never moves by the wheel.
void SliderControl::wheelEvent(QWheelEvent* event) { event->ignore(); }

void SliderControl::enterEvent(QEvent* event) { QWidget::enterEvent(event); }

void SliderControl::leaveEvent(QEvent* event) { QWidget::leaveEvent(event); }

void SliderControl::PlaceSliderSilently(double value) {
  const QSignalBlocker quiet(slider_);
  slider_->setValue(SliderPositionOfValue(scale_, value));
}

void SliderControl::ShowInBoxSilently(double value) {
  const QSignalBlocker quiet(editBox_);
  if (integer_)
    editBox_->SetIntValue(RoundHalfUp(value));
  else
    editBox_->SetRealValue(NumberOrZero(value));
}

// The double() casts are required, since braces reject an implicit int to double conversion of a
// variable. The default passed is 0, so a range of 5 to 20 ends up with 5 as its default.
IntSliderControl::IntSliderControl(int key, const QString& label, const QString& tooltip, int min,
                                   int max, int labelWidth)
    : SliderControl(key, SliderSetup{label, tooltip, double(min), double(max), 0, 0, 1, true, labelWidth}) {}
