/*
 * Keeps a line as an origin plus a unit direction, so that one cross product with the direction
 * gives a distance in pixels. Two lines meet by solving for the parameters along both at once.
 */
#include "paint/toolkit/line2d.h"

#include <cmath>
#include <utility>

namespace {

PointD UnitOrDefault(PointD d) {
  const double length = std::sqrt(d.x * d.x + d.y * d.y);
  // Negated so that a NaN length also falls back to (1, 0), as two equal points do; a plain
  // less-than would let it through.
  if (!(length >= 1e-10)) return PointD{1.0, 0.0};
  return PointD{d.x / length, d.y / length};
}

}  // namespace

Line2D::Line2D(PointD p0, PointD p1)
    : origin(p0), direction(UnitOrDefault(PointD{p1.x - p0.x, p1.y - p0.y})) {}

Line2D::Line2D(PointD o, PointD d, bool isUnit) : origin(o), direction(isUnit ? d : UnitOrDefault(d)) {}

double Line2D::SignedDistance(PointD p) const {
  return (p.x - origin.x) * direction.y - (p.y - origin.y) * direction.x;
}

double Line2D::Distance(PointD p) const { return std::fabs(SignedDistance(p)); }

void Line2D::Intersect(const Line2D& other, int* status, PointD* point) const {
  // Gaussian elimination with partial pivoting on [dA, -dB | oB - oA].
  double rows[2][3] = {
      {direction.x, -other.direction.x, other.origin.x - origin.x},
      {direction.y, -other.direction.y, other.origin.y - origin.y},
  };
  // The larger entry becomes the divisor, so a vertical line, whose direction.x is 0, still
  // solves.
  if (std::fabs(rows[1][0]) > std::fabs(rows[0][0])) std::swap(rows[0], rows[1]);
  const double pivot0 = rows[0][0];
  // Negated comparisons so that NaN input also reports "no intersection".
  if (!(std::fabs(pivot0) >= 1e-10)) {
    *status = -1;
    return;
  }
  for (double& v : rows[0]) v /= pivot0;
  const double factor = rows[1][0];
  for (int c = 0; c < 3; ++c) rows[1][c] -= factor * rows[0][c];
  const double pivot1 = rows[1][1];
  if (!(std::fabs(pivot1) >= 1e-10)) {
    *status = -1;
    return;
  }
  const double t = rows[1][2] / pivot1;
  // Back substitution: s runs along this line, t along the other.
  const double s = rows[0][2] - rows[0][1] * t;
  *status = 0;
  *point = PointD{origin.x + s * direction.x, origin.y + s * direction.y};
}
