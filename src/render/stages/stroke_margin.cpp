#include "render/stages/stroke_margin.h"

#include <algorithm>
#include <cmath>

#include "filter/four_char_code.h"
#include "masks/mask_layer_set.h"
#include "paint/toolkit/relative_amount.h"
#include "paint/toolkit/stroke_settings.h"
#include "render/stages/stage_family.h"

using namespace Code;

const MediumStrokeConstants kMediumStrokeConstants[kMediumCount] = {
    {FiOP, 0.00425, 0.051, 500, 5.0f, MarginShape::kAreas, 0.009f, 0.1f, 3.0f, 0.12f, 0.0f},
    {FiIM, 0.00425, 0.034, 400, 6.0f, MarginShape::kAreas, 0.008f, 0.2f, 3.5f, 0.15f, 0.0f},
    {FiPA, 0.00425, 0.034, 500, 5.0f, MarginShape::kAreas, 0.008f, 0.2f, 3.0f, 0.12f, 0.0f},
    {FiPS, 0.00255, 0.01275, 400, 3.0f, MarginShape::kAreas, 0.008f, 0.2f, 4.0f, 0.15f, 0.0f},
    {FiIN, 0.00425, 0.02125, 400, 5.0f, MarginShape::kBackgroundOnly, 0.008f, 0.2f, 3.0f, 0.1f, 0.0025f},
    {FiCP, 0.00255, 0.01275, 400, 3.0f, MarginShape::kBrushOnly, 0.0f, 0.0f, 2.0f, 0.2f, 0.0f},
    {FiCO, 0.0085, 0.0425, 400, 1.0f, MarginShape::kBrushFloor2, 0.0f, 0.0f, 1.0f, 0.5f, 0.0f},
    // Kept as the products, one ulp off 0.00595 and 0.0595.
    {FiWA, 0.0595 / 10, 0.00425 * 14, 400, 5.0f, MarginShape::kWatercolor, 0.0075f, 0.25f, 4.0f, 0.2f, 0.0f},
    {FiPO, 0.0085, 0.0255, 400, 5.0f, MarginShape::kAreas, 0.025f, 0.5f, 2.0f, 0.15f, 0.0f},
    {FiST, 0.00425, 0.051, 400, 5.0f, MarginShape::kBrushFloor2, 0.0f, 0.0f, 1.0f, 0.2f, 0.0f},
};

float ComputeStrokeMargin(const MediumStrokeConstants& medium, const ParameterMap& params,
                          const Rect& filterRect, double scale, bool canvasEnabled) {
  if (filterRect.IsEmpty() || !(scale > 0.0)) return 0.0f;
  StrokeSettings s;
  StrokeSettings::Setup(s, params, medium.minFraction, medium.maxFraction, medium.workSize, filterRect,
                        medium.minBrushSize, canvasEnabled, scale);
  const float b = s.brushSize;
  const float w = s.workBrushSize;
  const float m = s.minBrushSize;
  const int p = std::clamp(GetIntParameter(params, PTma), 0, 100);  // the control's range
  const float brush = medium.shape == MarginShape::kWatercolor ? std::max(m, b) : b;
  const float background = (float(p) * medium.lengthPerPercent + medium.lengthBase) * brush;
  if (medium.shape == MarginShape::kBackgroundOnly) return medium.factor * background;

  MaskLayerSet areas;
  areas.FromText(TextParameter(params, PBco));
  const int keys[MaskLayerSet::kSlotCount] = {PBm1, PBm2, PBm3};
  for (int i = 0; i < MaskLayerSet::kSlotCount; ++i) areas.ParseLayerStrokes(i, TextParameter(params, keys[i]));
  const int counted = std::clamp(areas.layerCount, 0, MaskLayerSet::kSlotCount);

  const bool brushOnly = medium.shape == MarginShape::kBrushOnly || medium.shape == MarginShape::kBrushFloor2;
  float largest = brushOnly ? b : background;
  auto width = [](const Rect& r) { return double(int64_t(r.right) - r.left); };
  const float ratio = float(width(s.documentRect) / (width(s.workRect) * scale));
  for (int i = 0; i < counted; ++i) {
    const LayerParameters area = areas.GetLayerParameters(i);
    float size = area.GetValue(BEsi).toFloat() * 0.01f;
    size = std::isnan(size) ? 0.0f : std::clamp(size, -1.0f, 1.0f);
    if (brushOnly) {
      const float areaBrush = b * (1.0f + size);
      largest = std::max(largest, medium.shape == MarginShape::kBrushFloor2 ? std::max(2.0f, areaBrush) : areaBrush);
      continue;
    }
    bool ok = false;
    const double lengthValue = area.GetValue(BEbl).toDouble(&ok);
    const int length = ok && std::isfinite(lengthValue) ? int(std::clamp(lengthValue, -1e6, 1e6)) : 0;
    const int percent = AdjustPercentByRelative(p, length);
    const float a = ratio * std::max(m, w * (1.0f + size)) * (float(percent) * medium.lengthPerPercent + medium.lengthBase);
    largest = std::max(largest, a);
  }
  const float margin = medium.factor * largest;
  if (medium.shape == MarginShape::kWatercolor) return std::max(2.0f * brush, margin);
  return margin;
}
