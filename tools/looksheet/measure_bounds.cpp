/*
 * Holds the limits of each medium group in one table and compares a render's measures with them,
 * giving one flag per measure.
 */
#include "measure_bounds.h"

#include <limits>

namespace looksheet {
namespace {

// As a limit it switches a check off, since no finite value lies beyond it.
constexpr double kNone = std::numeric_limits<double>::infinity();

// Watercolour glazes over white paper: it may lighten, never darken.
const GroupBounds kBounds[] = {
    {"colour", -4.0, 4.0, 0.8, 1.25, 0.03, 30.0, -kNone},
    {"watercolour", 0.0, 8.0, 0.8, 1.25, 0.03, 30.0, -kNone},
    {"colour pencil", -kNone, 8.0, 0.75, kNone, 0.06, 40.0, -kNone},
    {"drawing", -kNone, kNone, -kNone, kNone, kNone, 50.0, 0.85},
};

// False for NaN, which compares false both ways.
bool Outside(double value, double low, double high) { return value < low || value > high; }

}  // namespace

// The enum value is the row number, so kBounds must keep the order of MediumGroup.
const GroupBounds& BoundsOf(MediumGroup group) { return kBounds[int(group)]; }

Marks OutsideBounds(const RenderMeasures& m, const GroupBounds& b) {
  Marks marks;
  marks.lightness = Outside(m.lightnessDifference, b.minLightnessDifference, b.maxLightnessDifference);
  marks.chroma = Outside(m.chromaRatio, b.minChromaRatio, b.maxChromaRatio);
  marks.flecks = Outside(m.fleckShare, -kNone, b.maxFleckShare);
  // Reaching the bound already counts here, while the other checks allow the limit itself.
  marks.darks = m.darkMeanLightness >= b.darkBound;
  marks.correlation = Outside(m.tonalCorrelation, b.minTonalCorrelation, kNone);
  marks.rmseToPhoto = m.rmseToPhoto < kMinPresetRmse;
  return marks;
}

}  // namespace looksheet
