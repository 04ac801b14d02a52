#include "media/comics/comics_traits.h"

#include <algorithm>

#include "paint/analysis/blur_plan.h"

// The longest chain of the per-tile blurs and edge smoothings, over the
// brush and every area's own size: the line mask (0.05 x size, then
// smoothing x size, then two edge smoothings), the colour preparation
// (max(0.5, 0.2 x brush), then the segmenter's clean-up and its two
// lightness smoothings) and the black-and-white tone (0.6 x its cell), plus
// 4 px for the 3 x 3 passes after them.
float ComicsTraits::StrokeMargin(const StrokeSettings& s, const ParameterMap& params, double) {
  const float b = s.brushSize;
  const float smoothing = float(s.smoothingFactor);
  auto lines = [&](float size) {
    return float(BlurSupportRadius(0.05f * size) + BlurSupportRadius(smoothing * size)) + 2.0f * kSmoothingSettle;
  };
  const float colors = float(BlurSupportRadius(std::max(0.5f, 0.2f * b))) + 3.0f * kSmoothingSettle;
  const float tone = float(BlurSupportRadius(float(0.6 * std::max(3.0, 0.3 * double(b)))));
  float chain = std::max({lines(b), colors, tone});
  float brush = b;
  int counted = 0;
  const MaskLayerSet areas = ReadStrokeAreas(params, counted);
  for (int i = 0; i < counted; ++i) {
    const float own = std::max(2.0f, (AreaSizeFraction(areas.GetLayerParameters(i)) + 1.0f) * b);
    brush = std::max(brush, own);
    chain = std::max(chain, lines(own));
  }
  return std::max(brush, chain + 4.0f);
}
