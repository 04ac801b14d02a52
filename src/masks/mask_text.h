// Token reading and number writing shared by the three mask texts.
//
// Texts are tokens separated by single blanks; empty tokens count. Every
// count in a text is outside input: readers bound their loops by the tokens
// left, never by a declared count, and never allocate from one.
#pragma once

#include <QString>
#include <QStringList>

namespace mask_text {

// Tokens taken from the front of a text without splitting it up front.
class TextTokens {
 public:
  explicit TextTokens(const QString& text) : text_(text), total_(text.count(QLatin1Char(' ')) + 1) {}
  int Remaining() const { return total_ - taken_; }
  // An empty string once the text is used up.
  QString Take();

 private:
  const QString& text_;
  int total_;
  int taken_ = 0;
  int position_ = 0;
};

// Tokens taken from the front of a list (the painting control splits itself).
class ListTokens {
 public:
  explicit ListTokens(QStringList& list) : list_(list) {}
  int Remaining() const { return list_.size(); }
  QString Take() { return list_.isEmpty() ? QString() : list_.takeFirst(); }

 private:
  QStringList& list_;
};

// Decimal integer; not a number reads 0, out of range saturates.
int ReadInt(const QString& token);
// Single-precision number; not a number (nan and inf included) reads 0, a
// magnitude beyond float range saturates.
float ReadFloat(const QString& token);
// %g with six significant digits in the C locale.
QString FormatFloat(float value);

}  // namespace mask_text
