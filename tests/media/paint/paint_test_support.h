// Fixtures of the paint tests: a small render context over a document at the
// origin.
#pragma once

#include "params/parameter_map.h"
#include "image/rect.h"
#include "render/pipeline/render_context.h"

namespace paint_test {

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
