// Fixtures of the paint tests: the factory parameters with and without a
// painted area, and a small render context over a document at the origin.
#pragma once

#include <QString>

#include "image/rect.h"
#include "masks/mask_layer_set.h"
#include "media/common/media_test_helpers.h"
#include "params/four_char_code.h"
#include "params/parameter_map.h"
#include "render/pipeline/render_context.h"

namespace paint_test {

constexpr int kSeed = 4242;
inline QString MaskStroke() { return QStringLiteral("1 120 0.5 1 2 0.1 0.1 0.6 0.5"); }

// The schema's defaults (registered first).
inline ParameterMap Defaults() { return media_test::RegisteredDefaults(Code::FiOP, kSeed); }

// Defaults with one painted area over the middle of the picture.
inline ParameterMap WithArea() {
  ParameterMap params = Defaults();
  MaskLayerSet areas;
  areas.AddLayer({{Code::BEsi, -40}, {Code::BEbs, 2}, {Code::BEpr, 60}});
  params.insert(Code::PBco, areas.ToText());
  params.insert(Code::PBm1, MaskStroke());
  return params;
}

// Context over document (filterRect and renderRect), scale 1, the given
// parameters and abort tester (both borrowed).
template <typename T>
void SetUpContext(RenderContext<T>& context, const Rect& document, const ParameterMap& params,
                  AbortTester* abort) {
  context.filterRect = context.renderRect = context.imageRect = document;
  context.parameters = &params;
  context.abortTester = abort;
  context.scale = 1.0;
}

}  // namespace paint_test
