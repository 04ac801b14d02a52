/*
 * Scales a stage-weight boost by region size: 1000 x 1000 pixels give 250000 / 1000000 = 0.25.
 */
#include "render/pipeline/render_stage.h"

#include <algorithm>

double SmallRegionFactor(const Rect& filterRect) {
  const double area = double(filterRect.right - filterRect.left) * double(filterRect.bottom - filterRect.top);
  if (area == 0.0) return 1.0;  // also when the zero is negative
  const double r = 250000.0 / area;
  return r < 0.0 ? 0.0 : std::min(1.0, r);
}
