// SliderEditBox: the small numeric field beside a slider or a dial. It holds
// a committed value, integer or real, and reports a change through
// valueChanged(int) or valueChanged(double). Typed text is committed when the
// field loses focus (or through CommitText), never on Return; the arrow and
// page keys step the shown value and report each step, and their release
// emits editingFinished. A few keys (Z, Y with Control, Space, backslash and
// the brackets) are the window's shortcuts and are passed up, not edited.
//
// The box's validator is its range: a QIntValidator in integer mode, a
// DoubleMaxValidator in real mode, owned by the box. Owners set the mode, the
// validator, the steps and the minimum width. Real values are read and
// written in the C locale. GUI thread only.
#pragma once

#include <QDoubleValidator>
#include <QLineEdit>

class QKeyEvent;

// A double validator that refuses a number above the top as it is typed,
// where QDoubleValidator would call it Intermediate. C locale, standard
// notation, as the box formats its values.
class DoubleMaxValidator : public QDoubleValidator {
  Q_OBJECT

 public:
  DoubleMaxValidator(double bottom, double top, int decimals, QObject* parent = nullptr);

  State validate(QString& text, int& pos) const override;
};

class SliderEditBox : public QLineEdit {
  Q_OBJECT

 public:
  explicit SliderEditBox(QWidget* parent = nullptr);

  // Integer mode with the range min..max and a new QIntValidator.
  void SetIntRange(int min, int max);

  // Show a value (clamped to the range) and make it the committed one.
  void SetIntValue(int v);
  void SetRealValue(double x);

  // The committed value; in real mode truncated toward zero.
  int IntValue() const;
  double RealValue() const { return real_value_; }

  // Applies the typed text as leaving the box does.
  void CommitText();

  // Steps the shown value by d and reports it; the committed value stays.
  void StepBy(double d);

  void SetInteger(bool integer) { integer_ = integer; }
  bool IsInteger() const { return integer_; }
  void SetIntStep(int step) { int_step_ = step; }
  void SetRealStep(double step) { real_step_ = step; }

  // The minimum width that fits ten times maximum written with three
  // decimals in a 9-point font: room for the widest value with margin.
  static int WidthForMaximum(double maximum);

 signals:
  void valueChanged(int value);
  void valueChanged(double value);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  // Bottom and top of the validator; the whole double range without one.
  double Bottom() const;
  double Top() const;
  int IntBottom() const;
  int IntTop() const;
  QValidator::State Verdict(QString text) const;
  // The widget that hears a passed-on key: the holder of the box's holder,
  // else the nearest ancestor there is; null when the box stands alone.
  QWidget* KeyReceiver() const;

  bool integer_ = true;
  int int_value_ = 65535;
  double real_value_ = 0.0;
  double real_step_ = 0.1;
  int int_step_ = 1;
};
