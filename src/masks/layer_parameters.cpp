/*
 * Holds one area's effect values as a map from key to variant and turns them into numbers or text.
 * The constructor fills in the standard keys, the getters read single values, and ToText writes
 * the map in the form MaskLayerSet::FromText reads back.
 */
#include "masks/layer_parameters.h"

#include <cmath>

#include <QStringList>

#include "params/four_char_code.h"

const std::vector<int32_t>& LayerParameters::StandardKeys() {
  // Brush Effect Size, Variation, Curvature, Coverage, Direction, Thickness,
  // Photorealism, Brush Style, Brush Length, Pen Style.
  static const std::vector<int32_t> keys = {Code::BEsi, Code::BEcv, Code::BEcu, Code::BEco,
                                            Code::BEsd, Code::BEbt, Code::BEpr, Code::BEbs,
                                            Code::BEbl, Code::BEps};
  return keys;
}

LayerParameters::LayerParameters(const QMap<int, QVariant>& map)
    : values(map), keys(StandardKeys()) {
  for (int32_t key : keys) {
    if (!values.contains(key)) values.insert(key, QVariant(0.0));
  }
}

QVariant LayerParameters::GetValue(int key) const {
  const auto it = values.constFind(key);
  return it == values.constEnd() ? QVariant(0.0) : it.value();
}

float LayerParameters::GetRelativeAmount(int key) const {
  const auto it = values.constFind(key);
  if (it == values.constEnd()) return 0.0f;
  bool ok = false;
  const float v = it.value().toFloat(&ok);
  if (!ok || !std::isfinite(v)) return 0.0f;
  // A stored 50 gives 0.5; 250 gives 2.5, which the clamp brings down to 1.
  const float r = v * 0.01f;
  return r < -1.0f ? -1.0f : std::min(r, 1.0f);
}

QString LayerParameters::ToText() const {
  QStringList parts;
  parts << QString::number(values.size());
  for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
    // The token count is blanks plus one: "0.5 1" counts 2 and an empty value 1. The reader needs
    // it to rejoin the value.
    const QString text = it.value().toString();
    parts << QString::number(it.key()) << QString::number(text.count(QLatin1Char(' ')) + 1) << text;
  }
  return parts.join(QLatin1Char(' '));
}
