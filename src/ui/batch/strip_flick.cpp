/*
 * Turns drag samples into scroll positions and glides, and height drags into clamped heights,
 * without keeping state. PlanFlick chains the flick steps: speed, distance, resisted target, then
 * clamped end and easing.
 */
#include "ui/batch/strip_flick.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace StripDrag {

// Widened first, since the absolute value of the smallest int does not fit an int. Exactly 10
// pixels is still a click.
bool IsDragDelta(int delta) { return std::abs(int64_t(delta)) > kClickSlopPixels; }

int ResistedScrollValue(int64_t value, int softMin, int softMax) {
  // With limits 0 and 100, -30 gives -10 and 130 gives 110.
  if (value < softMin) value = softMin + (value - softMin) / kEdgeResistance;
  else if (value > softMax) value = softMax + (value - softMax) / kEdgeResistance;
  return int(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

double FlickVelocity(const std::vector<StripDragSample>& samples, int64_t releaseMs) {
  if (samples.size() < 2) return 0.0;
  const StripDragSample& last = samples.back();
  if (releaseMs - last.timeMs > kFlickMaxIdleMs) return 0.0;
  const StripDragSample& beforeLast = samples[samples.size() - 2];
  const StripDragSample& reference =
      last.timeMs - beforeLast.timeMs >= kFlickMinSpanMs ? beforeLast : samples.front();
  if (last.timeMs <= reference.timeMs) return 0.0;
  return double(last.position - reference.position) / double(last.timeMs - reference.timeMs);
}

int FlickDistance(double velocity, int durationMs) {
  return int(std::floor(velocity * kFlickGlideShare * durationMs + 0.5));
}

StripScrollGlide PlanFlick(const std::vector<StripDragSample>& samples, int64_t releaseMs,
                           int scrollValue, int softMin, int softMax, int durationMs) {
  const int distance = FlickDistance(FlickVelocity(samples, releaseMs), durationMs);
  // The view moves against the pointer: 2 pixels per millisecond over 400 ms gives a distance of
  // 200, so 500 becomes 300. The 64-bit subtraction cannot overflow.
  const int target = ResistedScrollValue(int64_t(scrollValue) - distance, softMin, softMax);
  const bool startsInside = scrollValue >= softMin && scrollValue <= softMax;
  const bool endsInside = target >= softMin && target <= softMax;
  StripScrollGlide glide;
  glide.from = scrollValue;
  // The inner max keeps the bounds ordered, which std::clamp requires, when softMax is below
  // softMin.
  glide.to = std::clamp(target, softMin, std::max(softMin, softMax));
  glide.durationMs = int(std::floor(0.5 + (startsInside ? 1.0 : 0.5) * durationMs));
  glide.curve = endsInside ? QEasingCurve::OutCubic : QEasingCurve::OutBack;
  return glide;
}

int HeightDragHeight(int originHeight, int startGlobalY, int globalY, int minimumHeight,
                     int maximumHeight) {
  int height = originHeight + (startGlobalY - globalY);
  // The minimum comes last, so it wins if the limits conflict.
  height = std::min(height, maximumHeight);
  return std::max(height, minimumHeight);
}

int DefaultPreferredHeight(int screenHeight) { return int(0.1 * screenHeight); }

int RaisedPreferredHeight(int stored) { return std::max(stored, kMinimumPreferredHeight); }

}  // namespace StripDrag
