#include "media/stylize/stylize_traits.h"

#include <algorithm>

#include "paint/analysis/blur_plan.h"

// The largest brush, background or area, an area never below 2 px; and the
// colour tiles' blur of max(0.5, 0.2 x brush), after which the segmenter
// cleans and smooths its labels and line art smooths its shading twice.
float StylizeTraits::StrokeMargin(const StrokeSettings& s, const ParameterMap& params, double) {
  const float b = s.brushSize;
  float largest = b;
  int counted = 0;
  const MaskLayerSet areas = ReadStrokeAreas(params, counted);
  for (int i = 0; i < counted; ++i)
    largest = std::max(largest, std::max(2.0f, b * (1.0f + AreaSizeFraction(areas.GetLayerParameters(i)))));
  const float margin = kStrokes.factor * largest;
  return std::max(margin, float(BlurSupportRadius(std::max(0.5f, 0.2f * b))) + 3.0f * kSmoothingSettle + 1.0f);
}
