/*
 * Edits one number as text, with the validator serving as both range and gatekeeper. The setters
 * clamp to the validator's ends, format the number, and show and commit it only when Verdict
 * accepts the text. Typing changes just the text until the loss of focus runs CommitText, which
 * compares the parsed number with the committed one to decide whether to report. StepBy rewrites
 * the text and reports but leaves the committed value alone, so a later commit can report the
 * stepped value again unless the owner has set it meanwhile.
 */
#include "ui/controls/slider_edit_box.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QFont>
#include <QFontMetrics>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLocale>
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

namespace {

QFont NinePointFont() {
  QFont font;
  font.setPointSize(9);
  return font;
}

// Nearest integer, halves upward, kept inside the int range.
int RoundToInt(double x) {
  // Adding a half and flooring sends 2.5 to 3 and -2.5 to -2. The limits are tested before the
  // cast, because converting a double outside the int range is undefined.
  const double rounded = std::floor(x + 0.5);
  if (rounded <= double(INT_MIN)) return INT_MIN;
  if (rounded >= double(INT_MAX)) return INT_MAX;
  return int(rounded);
}

QString RealText(double x) { return QString::number(x, 'f', 2); }

// The keys the window uses as shortcuts; the box passes them on rather than
// edit with them.
bool IsPassedOn(const QKeyEvent& event) {
  switch (event.key()) {
    case Qt::Key_Z:
    case Qt::Key_Space:
    case Qt::Key_Backslash:
    case Qt::Key_BracketLeft:
    case Qt::Key_BracketRight:
      return true;
    case Qt::Key_Y:
      return event.modifiers() & Qt::ControlModifier;
    default:
      return false;
  }
}

}  // namespace

DoubleMaxValidator::DoubleMaxValidator(double bottom, double top, int decimals, QObject* parent)
    : QDoubleValidator(bottom, top, decimals, parent) {
  QLocale c = QLocale::c();
  c.setNumberOptions(QLocale::RejectGroupSeparator);
  setLocale(c);
  setNotation(StandardNotation);
}

// A number below the bottom is left to the base class, since further digits may bring it into
// range: with 10..100, "5" is on the way to "50".
QValidator::State DoubleMaxValidator::validate(QString& text, int& pos) const {
  bool ok = false;
  const double value = locale().toDouble(text, &ok);
  if (ok && value > top()) return Invalid;
  return QDoubleValidator::validate(text, pos);
}

SliderEditBox::SliderEditBox(QWidget* parent) : QLineEdit(parent) {
  setStyleSheet("QLineEdit:!focus:!hover { border: none ; background-color: transparent; }");
  setAlignment(Qt::AlignRight);
  setMaximumWidth(QFontMetrics(NinePointFont()).size(Qt::TextSingleLine, " 999.99").width());
  setFocusPolicy(Qt::StrongFocus);
}

int SliderEditBox::WidthForMaximum(double maximum) {
  const QString widest = QString::number(maximum * 10.0, 'f', 3);
  return QFontMetrics(NinePointFont()).size(Qt::TextSingleLine, widest).width();
}

void SliderEditBox::SetIntRange(int min, int max) {
  integer_ = true;
  setMinimumWidth(WidthForMaximum(max));
  setValidator(new QIntValidator(min, max, this));
}

double SliderEditBox::Bottom() const {
  if (auto* ints = qobject_cast<const QIntValidator*>(validator())) return ints->bottom();
  if (auto* doubles = qobject_cast<const QDoubleValidator*>(validator())) return doubles->bottom();
  return -DBL_MAX;
}

double SliderEditBox::Top() const {
  if (auto* ints = qobject_cast<const QIntValidator*>(validator())) return ints->top();
  if (auto* doubles = qobject_cast<const QDoubleValidator*>(validator())) return doubles->top();
  return DBL_MAX;
}

int SliderEditBox::IntBottom() const { return RoundToInt(Bottom()); }
int SliderEditBox::IntTop() const { return RoundToInt(Top()); }

// The text is taken by value because validate may rewrite its argument.
QValidator::State SliderEditBox::Verdict(QString text) const {
  if (!validator()) return QValidator::Acceptable;
  int pos = 0;
  return validator()->validate(text, pos);
}

void SliderEditBox::SetIntValue(int v) {
  v = std::max(IntBottom(), std::min(v, IntTop()));
  const QString text = QString::number(v);
  if (Verdict(text) != QValidator::Acceptable) return;
  setText(text);
  int_value_ = v;
}

void SliderEditBox::SetRealValue(double x) {
  x = std::max(Bottom(), std::min(x, Top()));
  const QString text = RealText(x);
  if (Verdict(text) != QValidator::Acceptable) return;
  setText(text);
  real_value_ = x;
}

int SliderEditBox::IntValue() const {
  if (integer_) return int_value_;
  return int(std::trunc(std::max(double(INT_MIN), std::min(real_value_, double(INT_MAX)))));
}

void SliderEditBox::CommitText() {
  const QString typed = text();
  const QValidator::State state = Verdict(typed);
  // Intermediate text counts as usable, so a number short of the bottom is clamped rather than
  // thrown away: with 10..100, "5" commits as 10.
  const bool usable = state == QValidator::Intermediate || state == QValidator::Acceptable;
  bool ok = false;
  if (integer_) {
    const int n = std::max(IntBottom(), std::min(typed.toInt(&ok, 10), IntTop()));
    if (typed.isEmpty() || !ok || !usable) {
      SetIntValue(int_value_);
      emit valueChanged(int_value_);
    } else {
      // The report goes out before the store, so a slot that calls IntValue still gets the
      // previous number, and whatever it sets in the box is replaced by n just below.
      if (n != int_value_) emit valueChanged(n);
      int_value_ = n;
      SetIntValue(n);
    }
  } else {
    const double x = std::max(Bottom(), std::min(typed.toDouble(&ok), Top()));
    if (typed.isEmpty() || !ok || !usable) {
      SetRealValue(real_value_);
      emit valueChanged(real_value_);
    } else {
      // A difference under one unit of the second decimal counts as display rounding: 0.456 is
      // shown as 0.46, differs by 0.004 and is not reported, though 0.46 becomes the committed
      // value.
      if (std::fabs(real_value_ - x) >= 0.01) emit valueChanged(x);
      real_value_ = x;
      SetRealValue(x);
    }
  }
  deselect();
}

void SliderEditBox::StepBy(double d) {
  if (integer_) {
    // Stepping starts from the shown text, even uncommitted, and text that is no number counts as
    // 0. The sum is a long long so that a step up from INT_MAX does not overflow before the clamp;
    // 98 plus 10 with a top of 100 gives 100.
    const long long stepped = text().toLongLong() + std::llround(d);
    const int n = int(std::max<long long>(IntBottom(), std::min<long long>(stepped, IntTop())));
    const QString shown = QString::number(n);
    if (Verdict(shown) != QValidator::Acceptable) return;
    setText(shown);
    emit valueChanged(n);
  } else {
    const double x = std::max(Bottom(), std::min(text().toDouble() + d, Top()));
    const QString shown = RealText(x);
    if (Verdict(shown) != QValidator::Acceptable) return;
    setText(shown);
    emit valueChanged(x);
  }
}

QWidget* SliderEditBox::KeyReceiver() const {
  QWidget* holder = parentWidget();
  if (!holder) return nullptr;
  return holder->parentWidget() ? holder->parentWidget() : holder;
}

void SliderEditBox::keyPressEvent(QKeyEvent* event) {
  if (!event->isAutoRepeat() && IsPassedOn(*event)) {
    if (QWidget* receiver = KeyReceiver()) {
      // sendEvent delivers at once and does not take ownership, so a copy on the stack serves.
      // Accepting the original afterwards keeps Qt from offering the same key to the ancestors a
      // second time.
      QKeyEvent passed(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                       event->nativeVirtualKey(), event->nativeModifiers(), event->text(),
                       event->isAutoRepeat(), ushort(event->count()));
      QCoreApplication::sendEvent(receiver, &passed);
      event->accept();
      return;
    }
  }
  const double step = integer_ ? double(int_step_) : real_step_;
  // Shift multiplies the arrow step by ten, 0.1 becoming 1.0; the page keys take ten steps with or
  // without it.
  const double arrowStep = (event->modifiers() & Qt::ShiftModifier) ? 10.0 * step : step;
  switch (event->key()) {
    case Qt::Key_Up:
      StepBy(arrowStep);
      return;
    case Qt::Key_Down:
      StepBy(-arrowStep);
      return;
    case Qt::Key_PageUp:
      StepBy(10.0 * step);
      return;
    case Qt::Key_PageDown:
      StepBy(-10.0 * step);
      return;
    default:
      QLineEdit::keyPressEvent(event);
  }
}

void SliderEditBox::keyReleaseEvent(QKeyEvent* event) {
  QWidget::keyReleaseEvent(event);
  // A held key sends repeated releases; dropping them gives many valueChanged reports but one
  // editingFinished per hold.
  if (event->isAutoRepeat()) return;
  switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      emit editingFinished();
      break;
    default:
      break;
  }
}

void SliderEditBox::focusInEvent(QFocusEvent* event) {
  selectAll();
  update();
  QLineEdit::focusInEvent(event);
}

void SliderEditBox::focusOutEvent(QFocusEvent* event) {
  // The commit comes first because the base class emits editingFinished, whose listeners then find
  // the typed value already committed.
  CommitText();
  QLineEdit::focusOutEvent(event);
}
