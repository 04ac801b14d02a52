/*
 * Turns a medium's constants and the filter rectangle into stroke settings: the context-taking
 * template passes StrokeDocumentRect's origin-based rectangle to the set-up defined here.
 */
#include "media/common/medium_stroke_settings.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "params/four_char_code.h"

Rect StrokeDocumentRect(const Rect& filterRect) {
  auto side = [](int32_t from, int32_t to) {
    // Subtracted in 64 bits, since int32_t could overflow: from -2000000000 to 2000000000 gives
    // 4000000000, held to 2147483647.
    const int64_t length = int64_t(to) - from;
    return int32_t(std::clamp<int64_t>(length, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
  };
  return Rect(0, 0, side(filterRect.left, filterRect.right), side(filterRect.top, filterRect.bottom));
}

void SetupMediumStrokeSettings(StrokeSettings& settings, const ParameterMap& params, const Rect& documentRect,
                               bool canvasEnabled, double previewScale, const MediumStrokeConstants& medium) {
  StrokeSettings::Setup(settings, params, medium.minFraction, medium.maxFraction, medium.workSize, documentRect,
                        medium.minBrushSize, canvasEnabled, previewScale);
  float smoothing = medium.smoothingBase;
  // With 0.0025 per percent and a base of 0.1, PTet 50 gives 0.225; at 0 per percent PTet is not
  // read.
  if (medium.smoothingPerPercent != 0.0f)
    smoothing = float(GetIntParameter(params, Code::PTet)) * medium.smoothingPerPercent + medium.smoothingBase;
  settings.smoothingFactor = double(smoothing);
}
