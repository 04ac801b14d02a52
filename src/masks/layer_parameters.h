// The effect parameters of one mask area.
#pragma once

#include <cstdint>
#include <vector>

#include <QMap>
#include <QVariant>

class LayerParameters {
 public:
  QMap<int, QVariant> values;
  std::vector<int32_t> keys;  // StandardKeys(), whatever `values` holds

  // `values` copies the map; every standard key it lacks is added as 0.0.
  explicit LayerParameters(const QMap<int, QVariant>& map = {});

  // The ten brush-effect keys every area carries, in their fixed order.
  static const std::vector<int32_t>& StandardKeys();

  // The stored value, or the double 0.0 for a missing key.
  QVariant GetValue(int key) const;
  // A slider percentage as a fraction clamped to -1..1; 0 when missing or
  // not a number.
  float GetRelativeAmount(int key) const;

  // The area-parameter text: entry count, then key, token count, value text.
  QString ToText() const;
};
