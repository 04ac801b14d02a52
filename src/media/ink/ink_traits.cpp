#include "media/ink/ink_traits.h"

#include <algorithm>

#include "media/ink/ink_dabs.h"
#include "media/ink/ink_stroke_renderer.h"

// Tone dabs are the longest, up to 1.5 x length factor x width, drawn at
// least InkMinimumDabWidth wide; the tile's tone features are blurred by
// 0.25 x brush x smoothing and the edge test looks beside each pixel; then
// the coverage is smoothed along its edges.
float InkTraits::StrokeMargin(const StrokeSettings& s, const ParameterMap& params, double scale) {
  const WorkScale k = WorkScaleOf(s, scale);
  const float minWidth = s.minBrushSize * WorkPerDocument(s);
  const int percent = std::clamp(GetIntParameter(params, Code::PTma), 0, 100);
  auto reach = [&](float size, int lengthPercent) {
    const float factor = (float(lengthPercent) * 0.008f + 0.2f) * 2.0f;
    const float h = std::max(minWidth, size);
    const float width = std::max(InkMinimumDabWidth(scale), h * k.mean);
    return DabReach(1.5f * factor * h * k.largest, width * 0.5f);
  };
  float margin = reach(s.workBrushSize, percent);
  int counted = 0;
  const MaskLayerSet areas = ReadStrokeAreas(params, counted);
  for (int i = 0; i < counted; ++i) {
    const LayerParameters area = areas.GetLayerParameters(i);
    const float e = (AreaSizeFraction(area) + 1.0f) * 0.5f;
    const float size = (2.0f * s.workBrushSize - 1.0f) * e + 1.0f;
    margin = std::max(margin, reach(size, AreaLengthPercent(area, percent)));
  }
  return std::max(margin, float(InkToneReach(s))) + kSmoothingSettle;
}
