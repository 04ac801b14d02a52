/*
 * Drives the even and odd strip triangle converters with small integer polygons and checks the
 * pixels and texture positions they emit. Fill connects a StrokeRasterizer, a RecordingOperation
 * and a StrokePolygon for one polygon, and Spans condenses the recorded calls into a span per row
 * for comparison. The even converter paints one winding and the odd one the opposite, so a strip
 * is drawn by alternating the two along its vertices. Later tests add clips, large coordinates and
 * random strips that are checked against exact edge equations.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "image/random_generator.h"
#include "paint/toolkit/stroke_rasterizer.h"
#include "stroke_test_support.h"

namespace {

using stroke_test::RecordingOperation;

std::vector<RecordingOperation::Call> Fill(std::vector<Point> v, std::vector<Point> t, bool odd,
                                           Rect clip = Rect(-100, -100, 100, 100)) {
  StrokeRasterizer r(clip);
  RecordingOperation op;
  // The polygon holds a bare pointer into v, which stays valid because v is a by-value parameter
  // that outlives the call.
  const StrokePolygon polygon{int32_t(v.size()), v.data()};
  if (odd)
    FillStripTriangleOdd(r, op, polygon, t.data());
  else
    FillStripTriangleEven(r, op, polygon, t.data());
  return op.calls;
}

// Pixels per row, as [first, end) spans.
std::map<int, std::pair<int, int>> Spans(const std::vector<RecordingOperation::Call>& calls) {
  std::map<int, std::pair<int, int>> spans;
  for (const auto& c : calls) {
    auto it = spans.find(c.pixel.y);
    if (it == spans.end())
      spans[c.pixel.y] = {c.pixel.x, c.pixel.x + 1};
    else {
      // A pixel must start exactly where the row's span ends, so a gap, a repeated pixel or a
      // right-to-left order all fail here. The span alone could not show these.
      EXPECT_EQ(it->second.second, c.pixel.x) << "row " << c.pixel.y << " not left to right";
      it->second.second = c.pixel.x + 1;
    }
  }
  return spans;
}

// Eight entries are more than any polygon below has vertices (at most five), so this can stand in
// wherever texture positions do not matter.
const std::vector<Point> kZeroTexture(8, Point{0, 0});

TEST(StripTriangleTest, TenPixelTriangleOnlyForItsWinding) {
  const std::vector<Point> clockwise = {{0, 0}, {4, 0}, {0, 4}};
  const auto even = Fill(clockwise, kZeroTexture, false);
  EXPECT_EQ(even.size(), 10u);
  // Row y runs from 0 up to but not including 4 - y, so the rows hold 4 + 3 + 2 + 1 = 10 pixels
  // and row 4 gets none.
  const std::map<int, std::pair<int, int>> expected = {{0, {0, 4}}, {1, {0, 3}}, {2, {0, 2}}, {3, {0, 1}}};
  EXPECT_EQ(Spans(even), expected);
  EXPECT_TRUE(Fill(clockwise, kZeroTexture, true).empty());
  // The same triangle counter-clockwise belongs to the odd converter.
  const auto odd = Fill({{0, 0}, {0, 4}, {4, 0}}, kZeroTexture, true);
  EXPECT_EQ(Spans(odd), expected);
  EXPECT_TRUE(Fill({{0, 0}, {0, 4}, {4, 0}}, kZeroTexture, false).empty());
}

TEST(StripTriangleTest, SquareStripCoversEachPixelOnce) {
  // The two triangles share the diagonal from (0, 0) to (4, 4). The second starts one vertex later
  // in the strip, which flips its winding and calls for the odd converter.
  std::vector<Point> strip = {{0, 4}, {0, 0}, {4, 4}, {4, 0}};
  std::vector<Point> texture(4);
  StrokeRasterizer r(Rect(-10, -10, 10, 10));
  RecordingOperation even, odd;
  FillStripTriangleEven(r, even, StrokePolygon{3, &strip[0]}, &texture[0]);
  FillStripTriangleOdd(r, odd, StrokePolygon{3, &strip[1]}, &texture[1]);
  EXPECT_EQ(even.calls.size(), 6u);   // below the diagonal
  EXPECT_EQ(odd.calls.size(), 10u);   // on and above it
  std::map<std::pair<int, int>, int> all = even.Counts();
  // Adding the counts makes a pixel painted by both triangles show up as 2, so the loop below
  // catches overlap on the diagonal, while the size of 16 catches gaps.
  for (const auto& [p, n] : odd.Counts()) all[p] += n;
  EXPECT_EQ(all.size(), 16u);
  for (const auto& [p, n] : all) {
    EXPECT_EQ(n, 1) << p.first << "," << p.second;
    EXPECT_TRUE(p.first >= 0 && p.first < 4 && p.second >= 0 && p.second < 4);
  }
}

// The last two cases would overlap the clip near the origin, so their empty result pins that a
// polygon with such distant vertices is dropped whole, not clipped. Both converters run on each
// case, so a result that is empty merely because of the winding cannot hide a failure.
TEST(StripTriangleTest, DegeneratePolygonsPaintNothing) {
  const struct { const char* name; std::vector<Point> v; } cases[] = {
      {"flat", {{0, 2}, {5, 2}, {9, 2}}},
      {"two vertices", {{0, 0}, {4, 4}}},
      {"one vertex", {{1, 1}}},
      {"far off", {{0, 0}, {(1 << 24) + 1, 0}, {0, 4}}},
      {"far below", {{0, 0}, {4, 0}, {0, INT32_MAX}}},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(Fill(c.v, kZeroTexture, false).empty()) << c.name;
    EXPECT_TRUE(Fill(c.v, kZeroTexture, true).empty()) << c.name;
  }
}

TEST(StripTriangleTest, EdgeStepsFollowTheCeilingOfTheExactEdge) {
  // Left edge from (10, 0) to (7, 2): dx -3 over dy 2 gives x - 1, then x - 3.
  const auto calls = Fill({{10, 0}, {20, 0}, {20, 2}, {7, 2}}, kZeroTexture, false);
  // Polygon rows 0 and 1 only (the bottom row is exclusive).
  const auto spans = Spans(calls);
  // The at() calls below throw on a missing row, so the test stops here when the count is wrong.
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(spans.at(0).first, 10);
  EXPECT_EQ(spans.at(1).first, 9);  // ceil(10 - 1.5)
  // Row 2 of the edge would be at 7: check with a taller polygon.
  const auto taller = Spans(Fill({{10, 0}, {20, 0}, {20, 3}, {7, 3}, {7, 2}}, kZeroTexture, false));
  EXPECT_EQ(taller.at(2).first, 7);
  // A vertical edge keeps x.
  const auto vertical = Spans(Fill({{3, 0}, {8, 0}, {8, 5}, {3, 5}}, kZeroTexture, false));
  // The right edge at 8 is exclusive just like the bottom row, so each row holds the five pixels 3
  // to 7.
  for (int y = 0; y < 5; ++y) EXPECT_EQ(vertical.at(y), std::make_pair(3, 8)) << y;
}

TEST(StripTriangleTest, TexturePositionsInterpolateAndSurviveClipping) {
  // A 10 x 10 square, texture 0..10 along x and 0..20 along y.
  const std::vector<Point> v = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  // Texture positions arrive in 16.16 fixed point. One pixel in x moves the texture by 1 and one
  // pixel in y by 2, so pixel (0, 5) gets y = 10 * 65536.
  const std::vector<Point> t = {{0, 0}, {10, 0}, {10, 20}, {0, 20}};
  const auto whole = Fill(v, t, false);
  ASSERT_EQ(whole.size(), 100u);
  std::map<std::pair<int, int>, Point> positions;
  for (const auto& c : whole) positions[{c.pixel.x, c.pixel.y}] = c.texture;
  EXPECT_EQ(positions.at({0, 0}).x, 0);
  EXPECT_EQ(positions.at({3, 0}).x, 3 * 65536);
  EXPECT_EQ(positions.at({0, 5}).y, 10 * 65536);

  // The counts are the overlap of the clip with the square. Cutting at left 4 and top 3 leaves x 4
  // to 9 and y 3 to 9, which is 6 * 7 pixels. The clip beside starts at x = 10, the square's
  // exclusive right edge, and so gets nothing.
  const struct { const char* name; Rect clip; size_t count; } cases[] = {
      {"left and top cut", Rect(4, 3, 100, 100), 6u * 7u},
      {"right and bottom cut", Rect(-5, -5, 7, 2), 7u * 2u},
      {"inside", Rect(2, 2, 5, 5), 9u},
      {"empty clip", Rect(3, 3, 3, 8), 0u},
      {"clip beside", Rect(10, 0, 20, 10), 0u},
  };
  for (const auto& c : cases) {
    const auto clipped = Fill(v, t, false, c.clip);
    EXPECT_EQ(clipped.size(), c.count) << c.name;
    for (const auto& call : clipped) {
      EXPECT_TRUE(c.clip.Contains(call.pixel)) << c.name;
      // Comparing with the unclipped drawing shows that pixels skipped at the left or top still
      // advance the texture position. Starting the interpolation at the clip edge would shift it.
      EXPECT_EQ(call.texture, positions.at({call.pixel.x, call.pixel.y})) << c.name;
    }
  }
}

TEST(StripTriangleTest, RowsFarBeyondSixteenBitsDrawAsNearTheOrigin) {
  // In 16.16 fixed point 40000 would need 40000 * 65536 = 2621440000, which is beyond INT32_MAX,
  // so row numbers must not be held that way in 32 bits.
  const int32_t y0 = 40000;
  const auto calls = Fill({{0, y0}, {4, y0}, {0, y0 + 4}}, kZeroTexture, false, Rect(-10, y0 - 10, 10, y0 + 10));
  const std::map<int, std::pair<int, int>> expected = {
      {y0, {0, 4}}, {y0 + 1, {0, 3}}, {y0 + 2, {0, 2}}, {y0 + 3, {0, 1}}};
  EXPECT_EQ(Spans(calls), expected);
}

// Random untwisted ribbons: side B below, side A above, alternating B, A, ...
// Every pixel strictly inside a triangle or on an inner edge is painted, and
// no pixel is painted twice; splitting the clip into tiles changes nothing.
TEST(StripTriangleTest, RandomStripsPaintEveryInnerPixelOnce) {
  RandomGenerator random(12345);
  for (int trial = 0; trial < 40; ++trial) {
    const int pairs = 3 + random.NextInt(6);
    std::vector<Point> strip, texture;
    for (int j = 0; j < pairs; ++j) {
      // Columns lie 7 apart, which is more than the jitter in x, and side B starts at y = 20,
      // below the range of side A. The ribbon therefore cannot fold over itself, and a pixel
      // painted twice is a real error.
      strip.push_back(Point{7 * j + random.NextInt(4), 20 + random.NextInt(11)});
      texture.push_back(Point{j, 1});
      strip.push_back(Point{7 * j + random.NextInt(4), random.NextInt(9)});
      texture.push_back(Point{j, 0});
    }
    auto draw = [&](const Rect& clip, RecordingOperation& op) {
      StrokeRasterizer r(clip);
      // Triangle m uses vertices m to m + 2 and the texture entries at the same indices, so
      // neighbours agree on the positions along their shared edge.
      for (size_t m = 0; m + 2 < strip.size(); ++m) {
        const StrokePolygon triangle{3, &strip[m]};
        if (m % 2 == 0)
          FillStripTriangleEven(r, op, triangle, &texture[m]);
        else
          FillStripTriangleOdd(r, op, triangle, &texture[m]);
      }
    };
    RecordingOperation whole;
    draw(Rect(-5, -5, 80, 40), whole);
    const auto counts = whole.Counts();
    for (const auto& [p, n] : counts) EXPECT_EQ(n, 1) << "trial " << trial << " at " << p.first << "," << p.second;

    // Twice the signed area of triangle a, b, c. It is positive for the even triangles of the
    // strip and zero when c lies on the line through a and b.
    auto cross = [](Point a, Point b, Point c) {
      return int64_t(b.x - a.x) * (c.y - a.y) - int64_t(b.y - a.y) * (c.x - a.x);
    };
    for (int y = -5; y < 40; ++y)
      for (int x = -5; x < 80; ++x) {
        const Point q{x, y};
        bool inner = false;
        for (size_t m = 0; m + 2 < strip.size() && !inner; ++m) {
          const Point a = strip[m], b = strip[m + 1], c = strip[m + 2];
          // Odd triangles wind the other way, so negating their values makes "all three positive"
          // mean inside for both kinds.
          const int64_t sign = m % 2 == 0 ? 1 : -1;
          const int64_t e0 = sign * cross(a, b, q), e1 = sign * cross(b, c, q), e2 = sign * cross(c, a, q);
          if (e0 > 0 && e1 > 0 && e2 > 0) inner = true;
          // On the open inner edge (b, c) shared with the next triangle.
          if (m + 3 < strip.size() && e1 == 0 && e0 > 0 && e2 > 0) inner = true;
        }
        if (inner) {
          EXPECT_EQ(counts.count({x, y}), 1u) << "trial " << trial << " missed " << x << "," << y;
        }
      }

    // Four tiles give the same calls as the whole clip.
    std::map<std::pair<int, int>, Point> wholeTexture;
    for (const auto& c : whole.calls) wholeTexture[{c.pixel.x, c.pixel.y}] = c.texture;
    size_t tiled = 0;
    // The tiles meet at x = 31 and y = 13 without overlap and together make up the whole clip, so
    // their seams cut through triangles.
    for (const Rect& tile : {Rect(-5, -5, 31, 13), Rect(31, -5, 80, 13), Rect(-5, 13, 31, 40), Rect(31, 13, 80, 40)}) {
      RecordingOperation part;
      draw(tile, part);
      tiled += part.calls.size();
      for (const auto& c : part.calls) {
        ASSERT_TRUE(wholeTexture.count({c.pixel.x, c.pixel.y}));
        EXPECT_EQ(c.texture, wholeTexture.at({c.pixel.x, c.pixel.y}));
      }
    }
    // A larger sum would mean pixels doubled at a seam, a smaller one pixels lost there.
    EXPECT_EQ(tiled, whole.calls.size());
  }
}

}  // namespace
