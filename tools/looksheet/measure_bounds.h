// What each kind of medium is held to, per demo render on a real photo.
// Bounds, not goals: the look is judged by eye; a measure outside its bound
// gets a mark in the table. Infinite bounds do not apply.
#pragma once

#include <string>

#include "render_measures.h"

namespace looksheet {

enum class MediumGroup { kColour, kWatercolour, kColourPencil, kDrawing };

struct GroupBounds {
  const char* name;
  double minLightnessDifference, maxLightnessDifference;
  double minChromaRatio, maxChromaRatio;
  double maxFleckShare;
  double darkBound;  // render L* the photo's darks must stay below (on average)
  double minTonalCorrelation;
};

const GroupBounds& BoundsOf(MediumGroup group);

// Presets of one medium must differ by at least this, and from the photo.
constexpr double kMinPresetRmse = 0.05;

struct Marks {
  bool lightness = false, chroma = false, flecks = false, darks = false, correlation = false,
       rmseToPhoto = false;
  bool Any() const { return lightness || chroma || flecks || darks || correlation || rmseToPhoto; }
};

// NaN measures are never marked.
Marks OutsideBounds(const RenderMeasures& m, const GroupBounds& bounds);

}  // namespace looksheet
