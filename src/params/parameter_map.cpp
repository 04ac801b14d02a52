/*
 * Reads loosely typed settings as int, bool, text or map without changing the map they come from.
 * Each getter looks the key up with constFind and gives its type's empty value when the key is
 * missing. Integers pass through VariantToInt, which picks a route by stored type so that large
 * numbers clamp instead of wrapping.
 */
#include "params/parameter_map.h"

#include <cmath>
#include <limits>

#include "params/four_char_code.h"

namespace {

constexpr int kIntMin = std::numeric_limits<int>::min();
constexpr int kIntMax = std::numeric_limits<int>::max();

int ClampToInt(qlonglong v) { return v < kIntMin ? kIntMin : v > kIntMax ? kIntMax : int(v); }

// Qt rounds doubles through a 64-bit cast, which is undefined for values it
// cannot hold; clamp first, then let Qt round as it always does.
int DoubleToInt(double d) {
  // NaN compares false with everything, so it would slip past both limits below and reach the
  // cast.
  if (std::isnan(d)) return 0;
  if (d <= double(kIntMin)) return kIntMin;
  if (d >= double(kIntMax)) return kIntMax;
  // Only values strictly inside the int range get here; 2.6 becomes 3.
  return QVariant(d).toInt();
}

}  // namespace

ParameterMap NewParameterMap() {
  ParameterMap map;
  map.insert(Code::SEls, QVariantMap());
  map.insert(Code::SElc, QVariantMap());
  map.insert(Code::SEld, QVariantMap());
  return map;
}

int VariantToInt(const QVariant& value) {
  switch (value.userType()) {
    case QMetaType::Int:
      return value.toInt();
    case QMetaType::Double:
    case QMetaType::Float:
      return DoubleToInt(value.toDouble());
    case QMetaType::LongLong:
      return ClampToInt(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
      // Compared as unsigned 64-bit, so 3000000000 gives 2147483647 rather than a negative number.
      const qulonglong u = value.toULongLong();
      return u > qulonglong(kIntMax) ? kIntMax : int(u);
    }
    case QMetaType::QString: {
      bool ok = false;
      // The whole text must be an integer: "12" gives 12, "3000000000" clamps to 2147483647, and
      // "3.5" fails and gives 0.
      const qlonglong v = value.toString().toLongLong(&ok);
      return ok ? ClampToInt(v) : 0;
    }
    default: {
      // convert changes the variant in place, so it works on a copy and the caller's value keeps
      // its type.
      QVariant converted = value;
      return converted.convert(QMetaType::Int) ? converted.toInt() : 0;
    }
  }
}

int GetIntParameter(const ParameterMap& params, int key) {
  const auto it = params.constFind(key);
  return it == params.cend() ? 0 : VariantToInt(it.value());
}

bool GetBoolParameter(const ParameterMap& params, int key) {
  const auto it = params.constFind(key);
  if (it == params.cend()) return false;
  if (it.value().userType() == QMetaType::Bool) return it.value().toBool();
  QVariant converted = it.value();
  return converted.convert(QMetaType::Bool) ? converted.toBool() : false;
}

QString GetStringParameter(const ParameterMap& params, int key) {
  const auto it = params.constFind(key);
  if (it == params.cend()) return QString();
  if (it.value().userType() == QMetaType::QString) return it.value().toString();
  QVariant converted = it.value();
  return converted.convert(QMetaType::QString) ? converted.toString() : QString();
}

QVariantMap GetVariantMapParameter(const ParameterMap& params, int key) {
  const auto it = params.constFind(key);
  if (it == params.cend()) return QVariantMap();
  return it.value().toMap();
}

// QVariant equality converts between numeric types, so int 1 and double 1.0 under the same key
// count as equal.
bool ParameterMapsEqual(const ParameterMap& a, const ParameterMap& b) {
  if (a.size() != b.size()) return false;
  for (auto it = a.cbegin(); it != a.cend(); ++it) {
    const auto other = b.constFind(it.key());
    if (other == b.cend() || !(other.value() == it.value())) return false;
  }
  // Equal sizes and every key of a found in b: b has no key a lacks.
  return true;
}
