// Line2D: an infinite line in stroke geometry (working-area or tile pixels),
// used by the half-width clamp of the Bezier ribbons and the polygon code of
// the media. Plain value; no images, no Qt.
#pragma once

#include "image/rect.h"

struct Line2D {
  PointD origin;
  PointD direction{1.0, 0.0};  // unit length; (1, 0) for a degenerate line

  // Through p0 towards p1.
  Line2D(PointD p0, PointD p1);
  // isUnit trusts the direction as it is; otherwise it is normalised.
  Line2D(PointD origin, PointD direction, bool isUnit);

  // Positive on the left-hand side of the direction on screen (y downwards).
  double SignedDistance(PointD p) const;
  double Distance(PointD p) const;

  // status 0 and the meeting point, or status -1 for (nearly) parallel lines,
  // leaving point untouched.
  void Intersect(const Line2D& other, int* status, PointD* point) const;
};
