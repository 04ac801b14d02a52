// Fixtures of the impasto render tests: the factory parameters with and
// without a painted area.
#pragma once

#include <QString>

#include "masks/mask_layer_set.h"
#include "media/common/media_test_helpers.h"
#include "params/four_char_code.h"
#include "params/parameter_map.h"

namespace impasto_test {

constexpr int kSeed = 4242;
inline QString MaskStroke() { return QStringLiteral("1 120 0.5 1 2 0.1 0.1 0.6 0.5"); }

// The schema's defaults (registered first).
inline ParameterMap Defaults() { return media_test::RegisteredDefaults(Code::FiIM, kSeed); }

// Defaults with one painted area over the middle of the picture.
inline ParameterMap WithArea() {
  ParameterMap params = Defaults();
  MaskLayerSet areas;
  areas.AddLayer({{Code::BEsi, -40}, {Code::BEbs, 2}, {Code::BEpr, 60}, {Code::BEcu, 50}});
  params.insert(Code::PBco, areas.ToText());
  params.insert(Code::PBm1, MaskStroke());
  return params;
}

}  // namespace impasto_test
