/*
 * Moves a value toward one of its limits by a signed share of the distance left.
 */
#include "paint/toolkit/relative_amount.h"

#include <cmath>

int AdjustPercentByRelative(int base, int relative) {
  const float x = float(base) * 0.01f;
  const float r = float(relative) * 0.01f;
  // 40 with -50: 0.4 - 0.5 x 0.4 = 0.2, giving 20.
  const float v = std::floor((x + r * (r < 0.0f ? x : 1.0f - x)) * 100.0f + 0.5f);
  if (!(v > 0.0f)) return 0;  // NaN too
  return v >= 100.0f ? 100 : int(v);
}

float AdjustFractionByRelative(float base, float relative) {
  return base + relative * (relative >= 0.0f ? 1.0f - base : base);
}
