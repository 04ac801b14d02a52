#include "render/stages/stroke_margin.h"

#include <algorithm>
#include <cmath>

#include "params/four_char_code.h"
#include "masks/mask_layer_set.h"
#include "paint/analysis/blur_plan.h"
#include "paint/toolkit/relative_amount.h"
#include "paint/toolkit/stroke_settings.h"
#include "render/stages/stage_family.h"

using namespace Code;

const MediumStrokeConstants kMediumStrokeConstants[kMediumCount] = {
    {FiOP, 0.00425, 0.051, 500, 5.0f, MarginShape::kAreas, 0.009f, 0.1f, 3.0f, 0.12f, 0.0f},
    {FiIM, 0.00425, 0.034, 400, 6.0f, MarginShape::kAreas, 0.008f, 0.2f, 3.5f, 0.15f, 0.0f},
    {FiPA, 0.00425, 0.034, 500, 5.0f, MarginShape::kAreas, 0.008f, 0.2f, 3.0f, 0.12f, 0.0f},
    {FiPS, 0.00255, 0.01275, 400, 3.0f, MarginShape::kAreas, 0.008f, 0.2f, 4.0f, 0.15f, 0.0f},
    {FiIN, 0.00425, 0.02125, 400, 5.0f, MarginShape::kInk, 0.008f, 0.2f, 2.0f, 0.1f, 0.0025f},
    {FiCP, 0.00255, 0.01275, 400, 3.0f, MarginShape::kColorPencil, 0.0f, 0.0f, 2.0f, 0.2f, 0.0f},
    {FiCO, 0.0085, 0.0425, 400, 1.0f, MarginShape::kComics, 0.0f, 0.0f, 1.0f, 0.5f, 0.0f},
    {FiWA, 0.00595, 0.0595, 400, 5.0f, MarginShape::kWatercolor, 0.0075f, 0.25f, 4.0f, 0.2f, 0.0f},
    {FiPO, 0.0085, 0.0255, 400, 5.0f, MarginShape::kAreas, 0.025f, 0.5f, 2.0f, 0.15f, 0.0f},
    {FiST, 0.00425, 0.051, 400, 5.0f, MarginShape::kBrushFloor2, 0.0f, 0.0f, 1.0f, 0.2f, 0.0f},
};

namespace {

// The counted painted areas of PBco (at most the three slots) with their
// stroke texts.
MaskLayerSet ReadAreas(const ParameterMap& params, int& counted) {
  MaskLayerSet areas;
  areas.FromText(TextParameter(params, PBco));
  const int keys[MaskLayerSet::kSlotCount] = {PBm1, PBm2, PBm3};
  for (int i = 0; i < MaskLayerSet::kSlotCount; ++i) areas.ParseLayerStrokes(i, TextParameter(params, keys[i]));
  counted = std::clamp(areas.layerCount, 0, MaskLayerSet::kSlotCount);
  return areas;
}

float AreaSize(const LayerParameters& area) {
  const float size = area.GetValue(BEsi).toFloat() * 0.01f;
  return std::isnan(size) ? 0.0f : std::clamp(size, -1.0f, 1.0f);
}

int AreaLengthPercent(const LayerParameters& area, int percent) {
  bool ok = false;
  const double lengthValue = area.GetValue(BEbl).toDouble(&ok);
  const int length = ok && std::isfinite(lengthValue) ? int(std::clamp(lengthValue, -1e6, 1e6)) : 0;
  return AdjustPercentByRelative(percent, length);
}

// How far from its anchor a straight dab reaches in image pixels: half a
// width behind, max(half width, length) ahead, half a width to either side,
// plus one pixel for the half-pixel offset and the rounding of the corners.
float DabReach(float length, float halfWidth) {
  const float ahead = std::max(length, halfWidth);
  return std::sqrt(ahead * ahead + halfWidth * halfWidth) + 1.0f;
}

// An edge smoothing pass (SmoothAlongEdges) reads up to two pixels around
// each pixel, and the pixels of a field's outer ring, having no gradient of
// their own, borrow one; so each pass a tile runs widens its margin a little.
constexpr float kSmoothingSettle = 3.0f;

struct WorkScale {
  float mean;     // the dab drawers' width scale
  float largest;  // the larger axis, for lengths
};

WorkScale ScaleOf(const StrokeSettings& s, double scale) {
  const WorkToImageTransformF t = s.WorkToImageTransformF(scale);
  return {(t.scaleX + t.scaleY) * 0.5f, std::max(t.scaleX, t.scaleY)};
}

float WorkPerDocument(const StrokeSettings& s) {
  const double work = double(int64_t(s.workRect.right) - s.workRect.left);
  const double doc = double(int64_t(s.documentRect.right) - s.documentRect.left);
  return doc > 0.0 ? float(work / doc) : 1.0f;
}

// Ink: tone dabs are the longest, up to 1.5 x length factor x width, drawn
// at least 6 px wide; the tile's tone features are blurred by
// 0.25 x brush x smoothing; then the coverage is smoothed along its edges.
float InkMargin(const StrokeSettings& s, const ParameterMap& params, double scale) {
  const WorkScale k = ScaleOf(s, scale);
  const float minWidth = s.minBrushSize * WorkPerDocument(s);
  const int percent = std::clamp(GetIntParameter(params, PTma), 0, 100);
  auto reach = [&](float size, int lengthPercent) {
    const float factor = (float(lengthPercent) * 0.008f + 0.2f) * 2.0f;
    const float h = std::max(minWidth, size);
    const float width = std::max(6.0f, h * k.mean);
    return DabReach(1.5f * factor * h * k.largest, width * 0.5f);
  };
  float margin = reach(s.workBrushSize, percent);
  int counted = 0;
  const MaskLayerSet areas = ReadAreas(params, counted);
  for (int i = 0; i < counted; ++i) {
    const LayerParameters area = areas.GetLayerParameters(i);
    const float e = (AreaSize(area) + 1.0f) * 0.5f;
    const float size = (2.0f * s.workBrushSize - 1.0f) * e + 1.0f;
    margin = std::max(margin, reach(size, AreaLengthPercent(area, percent)));
  }
  const float blur = float(BlurSupportRadius(float(0.25 * double(s.brushSize) * s.smoothingFactor)) + 2);
  return std::max(margin, blur) + kSmoothingSettle;
}

// Colour pencil: fill dabs reach 3 x base along and up to 1.25 x base to
// either side (width up to 2.5 x base where the edges bend them); the
// tile's photo copy is blurred by 0.2 x brush x smoothing.
float ColorPencilMargin(const StrokeSettings& s, const ParameterMap& params, double scale) {
  const WorkScale k = ScaleOf(s, scale);
  const float minWidth = 3.0f * WorkPerDocument(s);
  auto reach = [&](float size) {
    const float base = std::max(0.8f * minWidth, size);
    const float width = std::max(minWidth, 2.5f * base);
    return DabReach(3.0f * base * k.largest, std::max(1.5f, width * k.mean) * 0.5f);
  };
  float margin = reach(s.workBrushSize);
  int counted = 0;
  const MaskLayerSet areas = ReadAreas(params, counted);
  for (int i = 0; i < counted; ++i) {
    const float e = AreaSize(areas.GetLayerParameters(i));
    margin = std::max(margin, reach((e + 1.0f) * 0.5f * (2.0f * s.workBrushSize - 1.0f) + 1.0f));
  }
  const float blur = float(BlurSupportRadius(float(0.2 * double(s.brushSize) * s.smoothingFactor)) + 2);
  return std::max(margin, blur);
}

// Comics: the longest chain of the per-tile blurs and edge smoothings,
// over the brush and every area's own size: the line mask (0.05 x size,
// then smoothing x size, then two edge smoothings), the colour preparation
// (max(0.5, 0.2 x brush), then the segmenter's clean-up and its two
// lightness smoothings) and the black-and-white tone (0.6 x its cell), plus
// 4 px for the 3 x 3 passes after them.
float ComicsMargin(const StrokeSettings& s, const ParameterMap& params) {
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
  const MaskLayerSet areas = ReadAreas(params, counted);
  for (int i = 0; i < counted; ++i) {
    const float own = std::max(2.0f, (AreaSize(areas.GetLayerParameters(i)) + 1.0f) * b);
    brush = std::max(brush, own);
    chain = std::max(chain, lines(own));
  }
  return std::max(brush, chain + 4.0f);
}

}  // namespace

float ComputeStrokeMargin(const MediumStrokeConstants& medium, const ParameterMap& params,
                          const Rect& filterRect, double scale, bool canvasEnabled) {
  if (filterRect.IsEmpty() || !(scale > 0.0)) return 0.0f;
  StrokeSettings s;
  StrokeSettings::Setup(s, params, medium.minFraction, medium.maxFraction, medium.workSize, filterRect,
                        medium.minBrushSize, canvasEnabled, scale);
  s.smoothingFactor = double(medium.smoothingBase);
  if (medium.smoothingPerPercent != 0.0f)
    s.smoothingFactor =
        double(float(GetIntParameter(params, PTet)) * medium.smoothingPerPercent + medium.smoothingBase);
  switch (medium.shape) {
    case MarginShape::kInk:
      return InkMargin(s, params, scale);
    case MarginShape::kColorPencil:
      return ColorPencilMargin(s, params, scale);
    case MarginShape::kComics:
      return ComicsMargin(s, params);
    default:
      break;
  }
  const float b = s.brushSize;
  const float w = s.workBrushSize;
  const float m = s.minBrushSize;
  const int p = std::clamp(GetIntParameter(params, PTma), 0, 100);  // the control's range
  const float brush = medium.shape == MarginShape::kWatercolor ? std::max(m, b) : b;
  const float background = (float(p) * medium.lengthPerPercent + medium.lengthBase) * brush;

  int counted = 0;
  const MaskLayerSet areas = ReadAreas(params, counted);

  const bool brushOnly = medium.shape == MarginShape::kBrushFloor2;
  float largest = brushOnly ? b : background;
  auto width = [](const Rect& r) { return double(int64_t(r.right) - r.left); };
  const float ratio = float(width(s.documentRect) / (width(s.workRect) * scale));
  // A watercolour stroke is culled by its first point, half a size before
  // its seed; it runs its length, half a size more, half its width sideways
  // and the bulge of its curve: 1.5 sizes beyond the length term.
  const bool watercolor = medium.shape == MarginShape::kWatercolor;
  float reach = medium.factor * background + 1.5f * brush;
  for (int i = 0; i < counted; ++i) {
    const LayerParameters area = areas.GetLayerParameters(i);
    const float size = AreaSize(area);
    if (brushOnly) {
      const float areaBrush = b * (1.0f + size);
      largest = std::max(largest, std::max(2.0f, areaBrush));
      continue;
    }
    const int percent = AreaLengthPercent(area, p);
    const float areaSize = ratio * std::max(m, w * (1.0f + size));
    const float a = areaSize * (float(percent) * medium.lengthPerPercent + medium.lengthBase);
    largest = std::max(largest, a);
    reach = std::max(reach, medium.factor * a + 1.5f * areaSize);
  }
  if (watercolor) return reach + 1.0f;
  const float margin = medium.factor * largest;
  // Stylize colour tiles blur by max(0.5, 0.2 x brush) and the segmenter
  // then cleans and smooths its labels; line art smooths its shading twice.
  if (brushOnly)
    return std::max(margin, float(BlurSupportRadius(std::max(0.5f, 0.2f * b))) + 3.0f * kSmoothingSettle + 1.0f);
  // Pointillism dots reach about 1.1 sizes from their centre, well inside;
  // the pixel is for the rounding of their corners.
  if (medium.code == FiPO) return margin + 1.0f;
  return margin;
}
