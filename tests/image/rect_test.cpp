/*
 * Pins down the integer rectangle arithmetic the image code builds on: intersection, scaling,
 * reflection at the edges, wrap-around and splitting. Right and bottom are exclusive throughout,
 * so a rectangle from 0 to 10 has 9 as its last column. Simple operations are compared with
 * literal results. The splitting tests add a general check, ExpectExactCover, that runs over many
 * shapes and counts, while the literal layouts also fix the order of the pieces.
 */
#include "image/rect.h"

#include <gtest/gtest.h>

#include <vector>

// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in the namespace
// of Rect and outside the unnamed one below.
inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

// Turns a braced list into a vector inside a macro argument; the call's parentheses keep the
// preprocessor from splitting at the commas.
std::vector<Rect> R(std::initializer_list<Rect> list) { return list; }

TEST(RectTest, IntersectionAndInclusion) {
  struct Case { Rect a, b, intersection; };
  const Case cases[] = {
      {{0, 0, 10, 10}, {10, 0, 20, 10}, {0, 0, 0, 0}},
      {{0, 0, 10, 10}, {5, 5, 20, 20}, {5, 5, 10, 10}},
      {{0, 0, 10, 10}, {-5, 2, 3, 4}, {0, 2, 3, 4}},
      {{0, 0, 10, 10}, {20, 20, 30, 30}, {0, 0, 0, 0}},
  };
  // Rectangles that merely touch, such as 0 to 10 and 10 to 20, give the zero rectangle, not an
  // empty one at x = 10.
  for (const Case& c : cases) EXPECT_EQ(c.a.Intersected(c.b), c.intersection);

  EXPECT_TRUE(Rect().IsInside(Rect()));
  // An empty rectangle counts as inside any other, wherever it lies.
  EXPECT_TRUE(Rect(5, 5, 5, 9).IsInside(Rect(0, 0, 1, 1)));
  EXPECT_TRUE(Rect(0, 0, 10, 10).IsInside(Rect(0, 0, 10, 10)));
  EXPECT_FALSE(Rect(0, 0, 11, 10).IsInside(Rect(0, 0, 10, 10)));
  // Two different empty rectangles are not equal.
  EXPECT_NE(Rect(1, 1, 1, 1), Rect(0, 0, 0, 0));
}

TEST(RectTest, ScalingAndDivision) {
  EXPECT_EQ(Rect(1, 1, 3, 3).ScaledRounded(0.5), Rect(1, 1, 2, 2));
  Rect outward(1, 1, 3, 3);
  outward.DivideOutward(2);
  EXPECT_EQ(outward, Rect(0, 0, 2, 2));
  Rect ceil(0, 0, 101, 75);
  ceil.DivideCeil(2);
  EXPECT_EQ(ceil, Rect(0, 0, 51, 38));
  Rect xy(-3, 4, 7, 9);
  // Left and top round down and right and bottom up, also below zero: -3 / 2 becomes -2, where
  // plain integer division would give -1, and 7 / 2 becomes 4.
  xy.DivideOutwardXY(2, 4);
  EXPECT_EQ(xy, Rect(-2, 1, 4, 3));
}

TEST(RectTest, ClampAndReflect) {
  const Rect r(0, 0, 10, 10);
  EXPECT_EQ(r.ClampPoint({-5, 12}), (Point{0, 9}));
  struct Case { int x, expected; };
  // Reflection turns on the edge pixel without repeating it, so 10 becomes 2 * 9 - 10 = 8. It
  // happens once and the result is clamped: 25 gives -7 and then 0.
  const Case cases[] = {{-1, 1}, {10, 8}, {11, 7}, {25, 0}, {0, 0}, {9, 9}, {-9, 9}, {-10, 9}};
  for (const Case& c : cases) {
    EXPECT_EQ(r.ReflectPoint({c.x, 5}).x, c.expected) << c.x;
    EXPECT_EQ(r.ReflectPointF({float(c.x), 5.f}).x, float(c.expected)) << c.x;
    EXPECT_EQ(r.ReflectPoint({5, c.x}).y, c.expected) << c.x;
  }
  // A document rectangle that does not start at the origin.
  EXPECT_EQ(Rect(100, 50, 110, 60).ReflectPoint({99, 61}), (Point{101, 57}));
}

TEST(RectTest, PositiveModulo) {
  EXPECT_EQ(PositiveModulo(-1, 10), 9);
  EXPECT_EQ(PositiveModulo(-10, 10), 0);
  EXPECT_EQ(PositiveModulo(23, 10), 3);
}

TEST(RectTest, WrappedGeometry) {
  const Rect t(0, 0, 100, 100);
  EXPECT_DOUBLE_EQ(t.WrappedDistanceSquared({1, 1}, {99, 99}), 8.0);
  const PointD off = t.WrappedOffset({1, 1}, {99, 99});
  EXPECT_DOUBLE_EQ(off.x, 2.0);
  EXPECT_DOUBLE_EQ(off.y, 2.0);
  // A tie keeps the earlier candidate: the plain offset.
  const PointD tie = t.WrappedOffset({50, 0}, {0, 0});
  EXPECT_DOUBLE_EQ(tie.x, 50.0);

  EXPECT_EQ(t.SplitWrapped({90, -10, 110, 10}),
            R({{90, 90, 100, 100}, {90, 0, 100, 10}, {0, 90, 10, 100}, {0, 0, 10, 10}}));
  // A request wider than the tile, 300 columns on 100, yields the full width once and no repeated
  // pieces.
  EXPECT_EQ(t.SplitWrapped({-50, 20, 250, 30}), R({{0, 20, 100, 30}}));
  // A right edge exactly on the border leaves an empty second piece in the list, so a caller has
  // to cope with empty entries.
  EXPECT_EQ(t.SplitWrapped({50, 0, 100, 10}), R({{50, 0, 100, 10}, {0, 0, 0, 10}}));
  EXPECT_TRUE(t.SplitWrapped(Rect()).empty());
}

TEST(RectTest, SplitIntoPiecesKnownLayouts) {
  const Rect square(0, 0, 100, 100);
  EXPECT_EQ(square.SplitIntoPieces(1), R({square}));
  EXPECT_EQ(square.SplitIntoPieces(3), R({{0, 0, 100, 33}, {0, 33, 100, 66}, {0, 66, 100, 100}}));
  EXPECT_EQ(square.SplitIntoPieces(4),
            R({{0, 0, 50, 50}, {50, 0, 100, 50}, {0, 50, 50, 100}, {50, 50, 100, 100}}));
  // Five pieces make rows of 2, 2 and 1. Row heights follow the piece counts, 40, 40 and 20, which
  // keeps the areas equal.
  EXPECT_EQ(square.SplitIntoPieces(5), R({{0, 0, 50, 40},
                                          {50, 0, 100, 40},
                                          {0, 40, 50, 80},
                                          {50, 40, 100, 80},
                                          {0, 80, 100, 100}}));
  EXPECT_EQ(Rect(0, 0, 200, 100).SplitIntoPieces(3),
            R({{0, 0, 66, 100}, {66, 0, 132, 100}, {132, 0, 200, 100}}));
}

// Every piece non-empty, inside the rectangle, no overlap, full cover.
void ExpectExactCover(const Rect& r, const std::vector<Rect>& pieces) {
  int64_t area = 0;
  for (size_t i = 0; i < pieces.size(); ++i) {
    ASSERT_FALSE(pieces[i].IsEmpty()) << "piece " << i;
    ASSERT_TRUE(pieces[i].IsInside(r)) << "piece " << i;
    area += pieces[i].Area();
    for (size_t j = i + 1; j < pieces.size(); ++j)
      ASSERT_TRUE(pieces[i].Intersected(pieces[j]).IsEmpty()) << i << " overlaps " << j;
  }
  // Pieces that lie inside, do not overlap and add up to the full area can leave no gap.
  ASSERT_EQ(area, r.Area());
}

TEST(RectTest, SplitIntoPiecesCoversExactlyForAnyCount) {
  const Rect rects[] = {{0, 0, 100, 100}, {0, 0, 200, 100}, {7, 3, 64, 1003},
                        {0, 0, 1, 1},     {0, 0, 3, 2},     {-20, -10, 13, 5},
                        {0, 0, 1000, 1},  {0, 0, 2, 500},   {0, 0, 4000, 3000}};
  for (const Rect& r : rects) {
    for (int n = 1; n <= 40; ++n) {
      SCOPED_TRACE(testing::Message() << "n=" << n << " w=" << r.Width() << " h=" << r.Height());
      const std::vector<Rect> pieces = r.SplitIntoPieces(n);
      // The shorter side limits the count: a 3 x 2 rectangle gives at most 2 pieces even for n =
      // 40.
      EXPECT_LE(int(pieces.size()), std::min({n, r.Width(), r.Height()}) + (n == 1 ? 1 : 0));
      EXPECT_GE(pieces.size(), 1u);
      ExpectExactCover(r, pieces);
    }
  }
}

TEST(RectTest, SplitIntoPiecesMoreThanPixels) {
  // Thinner than the count: fewer pieces, none empty, no division by zero.
  EXPECT_EQ(Rect(0, 0, 3, 2).SplitIntoPieces(16).size(), 2u);
  EXPECT_EQ(Rect(0, 0, 1, 1).SplitIntoPieces(16), R({{0, 0, 1, 1}}));
  EXPECT_TRUE(Rect(0, 0, 0, 10).SplitIntoPieces(4).empty());
}

TEST(RectTest, SplitIntoTiles) {
  // Tiles are laid from the bottom row upwards and from left to right, so the short ones end up at
  // the top and right.
  EXPECT_EQ(Rect(0, 0, 250, 150).SplitIntoTiles(100), R({{0, 50, 100, 150},
                                                         {100, 50, 200, 150},
                                                         {200, 50, 250, 150},
                                                         {0, 0, 100, 50},
                                                         {100, 0, 200, 50},
                                                         {200, 0, 250, 50}}));
  EXPECT_TRUE(Rect(0, 0, 0, 150).SplitIntoTiles(100).empty());
  const Rect big(-5, 3, 1001, 777);
  const std::vector<Rect> tiles = big.SplitIntoTiles(64);
  // Rounded-up division of 774 rows and 1006 columns by 64 gives 13 * 16 = 208 tiles.
  EXPECT_EQ(tiles.size(), size_t(((774 + 63) / 64) * ((1006 + 63) / 64)));
  ExpectExactCover(big, tiles);
}

}  // namespace
