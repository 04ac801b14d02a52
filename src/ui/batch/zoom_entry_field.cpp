/*
 * Turns typed zoom text into a factor and back, and decides when an edit counts. Enter, or losing
 * the focus with a modified text, runs Commit, which parses the text, shows the clamped result and
 * then emits it. Escape, and text that does not parse, put back shownText_, the last text ShowZoom
 * set. Each of these paths ends in setText, which clears the modified flag that focusOutEvent
 * tests.
 */
#include "ui/batch/zoom_entry_field.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {

// Digits with at most one "." in them: no sign, exponent, "nan" or "inf".
const QString kNumber = QStringLiteral("(\\d+(?:\\.\\d*)?|\\.\\d+)");

// None for zero or a number too large for a double, so a caller can divide by the result.
std::optional<double> PositiveNumber(const QString& digits) {
  bool ok = false;
  const double value = QLocale::c().toDouble(digits, &ok);
  if (!ok || !std::isfinite(value) || value <= 0.0) return std::nullopt;
  return value;
}

bool IsEditKey(int key) {
  return key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

// "1:2" gives 0.5 and "12.5 %" gives 0.125; "5000" gives 50 and is clamped to 32, while "1:0"
// gives none.
std::optional<double> ParseZoomEntry(const QString& text, const QLocale& locale) {
  static const QRegularExpression kPercent(QStringLiteral("^%1\\s*%?$").arg(kNumber));
  static const QRegularExpression kRatio(QStringLiteral("^%1\\s*:\\s*%1$").arg(kNumber));

  QString normalised = text.trimmed();
  // From here on "." is the one separator the patterns and the C locale meet: with a decimal comma
  // "12,5" becomes "12.5".
  normalised.replace(locale.decimalPoint(), QLatin1Char('.'));

  std::optional<double> zoom;
  const QRegularExpressionMatch ratio = kRatio.match(normalised);
  if (ratio.hasMatch()) {
    const std::optional<double> numerator = PositiveNumber(ratio.captured(1));
    const std::optional<double> denominator = PositiveNumber(ratio.captured(2));
    if (numerator && denominator) zoom = *numerator / *denominator;
  } else {
    const QRegularExpressionMatch percent = kPercent.match(normalised);
    if (percent.hasMatch()) {
      const std::optional<double> value = PositiveNumber(percent.captured(1));
      if (value) zoom = *value / 100.0;
    }
  }
  // A quotient can still underflow to zero or overflow.
  if (!zoom || !std::isfinite(*zoom) || *zoom <= 0.0) return std::nullopt;
  return std::clamp(*zoom, kMinimumEntryZoom, kMaximumEntryZoom);
}

QString FormatZoomEntry(double zoom, const QLocale& locale) {
  // Rounded before the 10 % test, so 9.96 % reads "10%", not "10.0%".
  const double tenths = std::round(zoom * 1000.0) / 10.0;
  const QString number = tenths >= 10.0 ? locale.toString(std::round(tenths), 'f', 0)
                                        : locale.toString(tenths, 'f', 1);
  return number + QLatin1Char('%');
}

ZoomEntryField::ZoomEntryField(QWidget* parent) : QLineEdit(parent) {
  setObjectName(QStringLiteral("ZoomEntryField"));
}

void ZoomEntryField::ShowZoom(double zoom) {
  shownText_ = FormatZoomEntry(zoom, locale());
  setText(shownText_);
}

bool ZoomEntryField::event(QEvent* event) {
  // Taken here, Escape and Enter never reach the window's Cancel and OK
  // shortcuts while the user types a zoom.
  if (event->type() == QEvent::ShortcutOverride &&
      IsEditKey(static_cast<QKeyEvent*>(event)->key())) {
    event->accept();
    return true;
  }
  return QLineEdit::event(event);
}

void ZoomEntryField::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      Commit();
      event->accept();
      return;
    case Qt::Key_Escape:
      // Abandons the edit; accepted so a dialog holding the field stays open.
      RestoreShownZoom();
      event->accept();
      return;
    default:
      QLineEdit::keyPressEvent(event);
  }
}

void ZoomEntryField::focusOutEvent(QFocusEvent* event) {
  // The shown text is rounded: 0.333 reads "33%", so leaving an untouched field would otherwise
  // change the zoom to 0.33.
  if (isModified()) Commit();
  QLineEdit::focusOutEvent(event);
}

void ZoomEntryField::Commit() {
  const std::optional<double> zoom = ParseZoomEntry(text(), locale());
  if (!zoom) {
    RestoreShownZoom();
    return;
  }
  // Shown first, so a listener that answers with ShowZoom has the last word; the signal carries
  // the unrounded factor.
  ShowZoom(*zoom);
  emit zoomEntered(*zoom);
}

void ZoomEntryField::RestoreShownZoom() { setText(shownText_); }
