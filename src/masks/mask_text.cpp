#include "masks/mask_text.h"

#include <cmath>
#include <limits>

namespace mask_text {

QString TextTokens::Take() {
  if (Remaining() <= 0) return QString();
  ++taken_;
  int end = text_.indexOf(QLatin1Char(' '), position_);
  if (end < 0) end = text_.size();
  const QString token = text_.mid(position_, end - position_);
  position_ = end + 1;
  return token;
}

int ReadInt(const QString& token) {
  bool ok = false;
  const qlonglong v = token.toLongLong(&ok);
  if (ok) {
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return int(v);
  }
  // Too long for 64 bits but still a plain integer: saturate by its sign.
  const QString t = token.trimmed();
  int i = (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) ? 1 : 0;
  if (i >= t.size()) return 0;
  for (int k = i; k < t.size(); ++k) {
    if (t[k].unicode() < '0' || t[k].unicode() > '9') return 0;
  }
  return t.startsWith(QLatin1Char('-')) ? std::numeric_limits<int>::min()
                                        : std::numeric_limits<int>::max();
}

float ReadFloat(const QString& token) {
  bool ok = false;
  const double v = token.toDouble(&ok);
  constexpr double kMax = std::numeric_limits<float>::max();
  // Qt reports an overflowing number as not ok with an infinite value.
  if (!ok && !std::isinf(v)) return 0.0f;
  if (ok && !std::isfinite(v)) return 0.0f;  // the words nan and inf
  if (v > kMax) return float(kMax);
  if (v < -kMax) return float(-kMax);
  return float(v);
}

QString FormatFloat(float value) { return QString::number(double(value), 'g', 6); }

}  // namespace mask_text
