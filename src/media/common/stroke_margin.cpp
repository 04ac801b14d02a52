/*
 * Works out how far strokes reach, for the background and for painted areas with their own size
 * and length. ComputeAreaStrokeReach gets the areas from ReadStrokeAreas, turns each one's
 * relative settings into image pixels and keeps the maxima, from which AreaStrokeMargin takes the
 * longest.
 */
#include "media/common/stroke_margin.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "paint/toolkit/relative_amount.h"
#include "params/four_char_code.h"
#include "render/stages/stage_family.h"

using namespace Code;

MaskLayerSet ReadStrokeAreas(const ParameterMap& params, int& counted) {
  MaskLayerSet areas;
  areas.FromText(TextParameter(params, PBco));
  const int keys[MaskLayerSet::kSlotCount] = {PBm1, PBm2, PBm3};
  for (int i = 0; i < MaskLayerSet::kSlotCount; ++i) areas.ParseLayerStrokes(i, TextParameter(params, keys[i]));
  // ComputeAreaStrokeReach loops up to counted, so a layerCount that is negative or above the
  // slots is bounded here.
  counted = std::clamp(areas.layerCount, 0, MaskLayerSet::kSlotCount);
  return areas;
}

float AreaSizeFraction(const LayerParameters& area) {
  const float size = area.GetValue(BEsi).toFloat() * 0.01f;
  return std::isnan(size) ? 0.0f : std::clamp(size, -1.0f, 1.0f);
}

int AreaLengthPercent(const LayerParameters& area, int percent) {
  bool ok = false;
  const double lengthValue = area.GetValue(BEbl).toDouble(&ok);
  // Converting an out-of-range double to int is undefined, hence the clamp first; a value that is
  // unreadable or not finite counts as 0.
  const int length = ok && std::isfinite(lengthValue) ? int(std::clamp(lengthValue, -1e6, 1e6)) : 0;
  return AdjustPercentByRelative(percent, length);
}

Rect GrownWithin(const Rect& rect, int64_t reach, const Rect& work) {
  const int64_t most = std::max(work.Width(), work.Height());
  // The 64-bit reach is bounded by the longer side of work before it is narrowed to int.
  return rect.Inflated(int(std::clamp<int64_t>(reach, 0, most))).Intersected(work);
}

float DabReach(float length, float halfWidth) {
  // A length of 40 with a half width of 30 gives 50 + 1 = 51; a length below 30 would still count
  // as 30.
  const float ahead = std::max(length, halfWidth);
  return std::sqrt(ahead * ahead + halfWidth * halfWidth) + 1.0f;
}

WorkScale WorkScaleOf(const StrokeSettings& s, double scale) {
  const WorkToImageTransformF t = s.WorkToImageTransformF(scale);
  return {(t.scaleX + t.scaleY) * 0.5f, std::max(t.scaleX, t.scaleY)};
}

float WorkPerDocument(const StrokeSettings& s) {
  const double work = double(int64_t(s.workRect.right) - s.workRect.left);
  const double doc = double(int64_t(s.documentRect.right) - s.documentRect.left);
  return doc > 0.0 ? float(work / doc) : 1.0f;
}

AreaStrokeReach ComputeAreaStrokeReach(const MediumStrokeConstants& medium, const StrokeSettings& s,
                                       const ParameterMap& params, double scale, float brush) {
  const float w = s.workBrushSize;
  const float m = s.minBrushSize;
  const int p = std::clamp(GetIntParameter(params, PTma), 0, 100);  // the control's range
  const float background = (float(p) * medium.lengthPerPercent + medium.lengthBase) * brush;

  int counted = 0;
  const MaskLayerSet areas = ReadStrokeAreas(params, counted);

  auto width = [](const Rect& r) { return double(int64_t(r.right) - r.left); };
  // Image pixels per working pixel: a document 4000 wide, worked at 1000 with scale 2, gives 2.
  const float ratio = float(width(s.documentRect) / (width(s.workRect) * scale));
  AreaStrokeReach result{background, medium.factor * background + 1.5f * brush};
  for (int i = 0; i < counted; ++i) {
    const LayerParameters area = areas.GetLayerParameters(i);
    const int percent = AreaLengthPercent(area, p);
    const float areaSize = ratio * std::max(m, w * (1.0f + AreaSizeFraction(area)));
    const float a = areaSize * (float(percent) * medium.lengthPerPercent + medium.lengthBase);
    // The two maxima are kept apart because a shorter but wider stroke can have the larger reach.
    result.largest = std::max(result.largest, a);
    result.reach = std::max(result.reach, medium.factor * a + 1.5f * areaSize);
  }
  return result;
}

float AreaStrokeMargin(const MediumStrokeConstants& medium, const StrokeSettings& s, const ParameterMap& params,
                       double scale) {
  return medium.factor * ComputeAreaStrokeReach(medium, s, params, scale, s.brushSize).largest;
}
