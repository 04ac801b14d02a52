// Fixtures of the ink tests: factory parameters, painted-area texts, the
// sample picture with and without alpha, and the set-up task run by hand.
#pragma once

#include "media/common/media_test_helpers.h"
#include "media/common/medium_stroke_settings.h"
#include "media/ink/ink_setup_task.h"
#include "media/ink/ink_stroke_renderer.h"
#include "media/ink/ink_traits.h"

namespace ink_test {

using media_test::AreasText;
using media_test::FactoryData;
using media_test::OneStroke;
using media_test::Picture;
using media_test::WithArea;

inline ParameterMap InkDefaults(int seed = 7) { return media_test::RegisteredDefaults(Code::FiIN, seed); }

// The sample picture with alpha falling from full on the left to 0 on the
// right.
template <typename T>
std::shared_ptr<Image<T>> PictureWithAlpha(int width = 600, int height = 400) {
  return media_test::WithAlphaRamp(*Picture<T>(width, height));
}

using SetupTask = media_test::OpenSetupTask<InkSetupTask<unsigned char>>;
using SetupRun = media_test::SetupTaskRun<InkSetupTask, InkPipelineData, InkTraits, Code::FiIN, 7>;

inline bool SameDab(const BrushDab& a, const BrushDab& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.dx == b.dx && a.dy == b.dy;
}

inline bool SameDabs(const std::vector<BrushDab>& a, const std::vector<BrushDab>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!SameDab(a[i], b[i])) return false;
  return true;
}

}  // namespace ink_test
