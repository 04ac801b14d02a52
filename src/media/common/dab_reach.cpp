#include "media/common/dab_reach.h"

#include <algorithm>
#include <cmath>

#include "render/stages/stage_family.h"

int DabReach(const std::vector<BrushDab>& dabs, const WorkToImageTransformF& t) {
  double longest = 0.0;
  for (const BrushDab& d : dabs) longest = std::max(longest, std::hypot(double(d.dx), double(d.dy)) + double(d.width));
  const double scale = std::max(std::fabs(double(t.scaleX)), std::fabs(double(t.scaleY)));
  // The mapped width is at least 2, and corners round to whole pixels.
  return MarginPixels(longest * scale + 3.0);
}
