#include "media/colorpencil/color_pencil_traits.h"

#include <algorithm>

#include "paint/analysis/blur_plan.h"

// Fill dabs reach 1.5 x length factor x base along and up to 1.25 x base
// to either side (width up to 2.5 x base where the edges bend them); the
// tile's photo copy is blurred by 0.2 x brush x smoothing.
float ColorPencilTraits::StrokeMargin(const StrokeSettings& s, const ParameterMap& params, double scale) {
  const WorkScale k = WorkScaleOf(s, scale);
  const float minWidth = 3.0f * WorkPerDocument(s);
  auto reach = [&](float size) {
    const float base = std::max(0.8f * minWidth, size);
    const float width = std::max(minWidth, 2.5f * base);
    return DabReach(float(1.5 * kFillLengthFactor) * base * k.largest, std::max(1.5f, width * k.mean) * 0.5f);
  };
  float margin = reach(s.workBrushSize);
  int counted = 0;
  const MaskLayerSet areas = ReadStrokeAreas(params, counted);
  for (int i = 0; i < counted; ++i) {
    const float e = AreaSizeFraction(areas.GetLayerParameters(i));
    margin = std::max(margin, reach((e + 1.0f) * 0.5f * (2.0f * s.workBrushSize - 1.0f) + 1.0f));
  }
  const float blur = float(BlurSupportRadius(float(0.2 * double(s.brushSize) * s.smoothingFactor)) + 2);
  return std::max(margin, blur);
}
