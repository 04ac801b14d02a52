/*
 * Checks a 2D line type through tables of cases: how its direction is built, how far points lie
 * from it, and where two lines meet. A line comes either from two points or from a point and a
 * direction with a flag. Both routes must give the same unit direction, which the distance and
 * intersection tests then build on.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "paint/toolkit/line2d.h"

namespace {

TEST(Line2DTest, DirectionIsUnitOrFallsBackToX) {
  // A length of 5e-11 counts as zero and gives (1, 0), while 2e-10 is still normalised, so the
  // cut-off lies between the two.
  const struct { const char* name; PointD d; PointD expected; } cases[] = {
      {"zero", {0, 0}, {1, 0}},
      {"5e-11", {5e-11, 0}, {1, 0}},
      {"2e-10 normalised", {0, 2e-10}, {0, 1}},
      {"3-4-5", {3, -4}, {0.6, -0.8}},
      {"NaN", {std::nan(""), 1}, {1, 0}},
  };
  for (const auto& c : cases) {
    const Line2D fromPoints(PointD{2, 3}, PointD{2 + c.d.x, 3 + c.d.y});
    const Line2D fromDirection(PointD{2, 3}, c.d, false);
    for (const Line2D& l : {fromPoints, fromDirection}) {
      EXPECT_NEAR(l.direction.x, c.expected.x, 1e-12) << c.name;
      EXPECT_NEAR(l.direction.y, c.expected.y, 1e-12) << c.name;
    }
  }
  // With true the direction is stored as given: (3, 4) keeps its length of 5 instead of becoming
  // (0.6, 0.8).
  const Line2D trusted(PointD{0, 0}, PointD{3, 4}, true);
  EXPECT_EQ(trusted.direction.x, 3.0);
  EXPECT_EQ(trusted.direction.y, 4.0);
}

TEST(Line2DTest, SignedDistanceIsPositiveOnTheLeftOnScreen) {
  const Line2D l(PointD{0, 0}, PointD{1, 0});
  // With y growing downwards, (0, -1) is above a line heading along +x, hence on its left at +1.
  const struct { PointD p; double expected; } cases[] = {
      {{0, 0}, 0.0}, {{0, 1}, -1.0}, {{0, -1}, 1.0}, {{7, -2.5}, 2.5},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(l.SignedDistance(c.p), c.expected);
    EXPECT_DOUBLE_EQ(l.Distance(c.p), std::fabs(c.expected));
  }
}

TEST(Line2DTest, IntersectMeetsOrReportsParallel) {
  const PointD untouched{-99, -99};
  const struct { const char* name; Line2D a, b; int status; PointD point; } cases[] = {
      {"perpendicular", Line2D({0, 0}, {1, 0}, true), Line2D({5, 3}, {0, 1}, true), 0, {5, 0}},
      {"diagonals", Line2D({0, 0}, {4, 4}), Line2D({0, 4}, {4, 0}), 0, {2, 2}},
      {"equal directions", Line2D({0, 0}, {1, 0}, true), Line2D({0, 5}, {1, 0}, true), -1, untouched},
      {"opposite directions", Line2D({0, 0}, {0, 1}, true), Line2D({3, 1}, {0, -1}, true), -1, untouched},
      {"same line", Line2D({0, 0}, {1, 1}), Line2D({2, 2}, {3, 3}), -1, untouched},
  };
  for (const auto& c : cases) {
    // 7 is neither expected status, so a match proves that Intersect wrote one in both outcomes.
    int status = 7;
    PointD p = untouched;
    c.a.Intersect(c.b, &status, &p);
    EXPECT_EQ(status, c.status) << c.name;
    EXPECT_NEAR(p.x, c.point.x, 1e-12) << c.name;
    EXPECT_NEAR(p.y, c.point.y, 1e-12) << c.name;
  }
}

}  // namespace
