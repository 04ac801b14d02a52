/*
 * Checks how Bézier strokes become ribbons of pixels, from a single stroke up to a list drawn with
 * several operations. Stroke and Chain build the input, a StrokeRasterizer exposes the triangle
 * strip and its texture coordinates, and a recording operation notes the pixels and colours it
 * receives. Tests read either the strip or the recordings, with a new rasterizer for each stroke
 * so that results do not mix. Half-width clamping and sorting are called directly, without
 * drawing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "paint/toolkit/bezier_stroke.h"
#include "stroke_test_support.h"

namespace {

using stroke_test::RecordingColorOperation;

CurveStroke Stroke(double width, std::vector<PointD> points) {
  CurveStroke s;
  s.width = width;
  s.points = std::move(points);
  s.color = stroke_test::Rgba8(10, 20, 30, 255);
  return s;
}

// Neighbouring segments share an end point, so n segments need 3n + 1 points: 4 for one, 7 for
// two, 10 for three. Only the first handle of each segment is lifted, by 3, which makes the chain
// bend without being symmetrical.
std::vector<PointD> Chain(int segments) {
  std::vector<PointD> p;
  for (int i = 0; i <= 3 * segments; ++i) p.push_back(PointD{10.0 + 4.0 * i, 20.0 + (i % 3 == 1 ? 3.0 : 0.0)});
  return p;
}

TEST(BezierStrokeTest, StripSizeAndTextureColumns) {
  const struct { const char* name; double width; int segments; size_t vertices; } cases[] = {
      {"width 3, two segments", 3.0, 2, 10},
      {"width 0.5 still 2 samples", 0.5, 2, 10},
      {"width 9: 5 samples", 9.0, 1, 12},
      {"width 9, two segments", 9.0, 2, 22},
  };
  for (const auto& c : cases) {
    StrokeRasterizer r(Rect(0, 0, 100, 100));
    RecordingColorOperation<unsigned char> op(17);  // W1 = H1 = 16
    EXPECT_EQ(RasterizeBezierStroke<unsigned char>(r, Stroke(c.width, Chain(c.segments)), op, true,
                                                   WorkToImageTransform{}),
              0);
    // A wrong count ends the test here, before the loop uses it as an index.
    ASSERT_EQ(r.outline.size(), c.vertices) << c.name;
    // Vertices alternate between the two sides of the ribbon, so even ones sit on texture row 16
    // and odd ones on row 0.
    for (size_t m = 0; m < c.vertices; ++m) EXPECT_EQ(r.outlineTexture[m].y, m % 2 == 0 ? 16 : 0) << c.name;
    EXPECT_EQ(r.outlineTexture.back().x, 16) << c.name;
  }
  StrokeRasterizer r(Rect(0, 0, 100, 100));
  RecordingColorOperation<unsigned char> op(17);
  RasterizeBezierStroke<unsigned char>(r, Stroke(3.0, Chain(2)), op, true, WorkToImageTransform{});
  // Two segments of 2 samples make 5 columns, which split the texture width of 16 into steps of 4.
  // Both vertices of a column must share its x.
  const int columns[] = {0, 4, 8, 12, 16};
  for (int j = 0; j < 5; ++j) {
    EXPECT_EQ(r.outlineTexture[size_t(2 * j)].x, columns[j]);
    EXPECT_EQ(r.outlineTexture[size_t(2 * j + 1)].x, columns[j]);
  }
  EXPECT_FALSE(op.pixels.empty());
}

// A segment needs four points. An empty stroke is reported as -1, while one or three points count
// as success but paint nothing.
TEST(BezierStrokeTest, StatusAndShortStrokes) {
  const struct { const char* name; size_t points; int status; } cases[] = {
      {"no points", 0, -1}, {"one point", 1, 0}, {"three points", 3, 0},
  };
  for (const auto& c : cases) {
    StrokeRasterizer r(Rect(0, 0, 100, 100));
    RecordingColorOperation<unsigned char> op;
    std::vector<PointD> points(c.points, PointD{5, 5});
    EXPECT_EQ(RasterizeBezierStroke<unsigned char>(r, Stroke(4, points), op, true, WorkToImageTransform{}), c.status)
        << c.name;
    EXPECT_TRUE(op.pixels.empty()) << c.name;
  }
}

// Insertion fails for a pixel already in the set, so each call also checks that the stroke covers
// no pixel twice. The area starts at -50 so that pixels at negative coordinates are recorded too.
std::set<std::pair<int, int>> Pixels(const CurveStroke& s, const WorkToImageTransform& t = {}) {
  StrokeRasterizer r(Rect(-50, -50, 150, 150));
  RecordingColorOperation<unsigned char> op;
  RasterizeBezierStroke<unsigned char>(r, s, op, true, t);
  std::set<std::pair<int, int>> result;
  for (const Point& p : op.pixels) EXPECT_TRUE(result.insert({p.x, p.y}).second) << "painted twice";
  return result;
}

TEST(BezierStrokeTest, OneSegmentIsDrawnStraight) {
  // The handles are pulled to y = -30 and y = 60, yet the pixels must match those of the level
  // stroke with the same end points.
  const auto curved = Pixels(Stroke(6, {{10, 10}, {20, -30}, {40, 60}, {60, 10}}));
  const auto straight = Pixels(Stroke(6, {{10, 10}, {20, 10}, {40, 10}, {60, 10}}));
  EXPECT_EQ(curved, straight);
  // A straight ribbon of width 6 along y = 10 covers rows 7..12 from x 10 on.
  for (const auto& p : straight) {
    EXPECT_GE(p.second, 7);
    EXPECT_LE(p.second, 12);
  }
  // Fifty columns by six rows is about 300 pixels; the lower bound leaves room for rounding at the
  // ends while still ruling out an empty or thin ribbon.
  EXPECT_GT(straight.size(), 250u);
}

// With the handle on P0 there is no direction to take from that pair of points. Half of width 8
// then moves both sides from x = 20 to x = 24, so the first two vertices coincide.
TEST(BezierStrokeTest, HandleOnTheStartGivesNormalAlongX) {
  // Two segments, so the handles are kept; the first handle sits on P0.
  StrokeRasterizer r(Rect(0, 0, 100, 100));
  RecordingColorOperation<unsigned char> op;
  RasterizeBezierStroke<unsigned char>(
      r, Stroke(8, {{20, 20}, {20, 20}, {30, 30}, {40, 30}, {50, 30}, {60, 40}, {70, 40}}), op, true,
      WorkToImageTransform{});
  EXPECT_EQ(r.outline[0], (Point{24, 20}));  // side B
  EXPECT_EQ(r.outline[1], (Point{24, 20}));  // side A
}

// For S shapes the larger handle offset from the chord decides, measured against width 8. Up to a
// quarter (2) the half width stays 4, from a half (4) it is 0, and between them it falls evenly:
// offset 3 gives 2. In the wide C bend the end normals meet about 100 px away, and a quarter of
// that exceeds 4, so nothing is reduced.
TEST(BezierStrokeTest, ClampedHalfWidths) {
  const WorkToImageTransform t{};
  const float full = 8.0f;
  const struct { const char* name; std::vector<PointD> points; bool noClamp; std::vector<double> a, b; } cases[] = {
      {"S beyond half width", {{0, 0}, {10, 5}, {20, -5}, {30, 0}}, false, {0, 0}, {0, 0}},
      {"S within a quarter", {{0, 0}, {10, 1}, {20, -1}, {30, 0}}, false, {4, 4}, {4, 4}},
      {"S at three eighths", {{0, 0}, {10, 3}, {20, -1}, {30, 0}}, false, {2, 2}, {2, 2}},
      {"S unclamped", {{0, 0}, {10, 5}, {20, -5}, {30, 0}}, true, {4, 4}, {4, 4}},
      // A bend dipping down on screen: the end normals meet at (5, -5) on
      // side A, 7.07 px from both ends, so side A is held to a quarter of that.
      {"C bend", {{0, 0}, {2, 2}, {8, 2}, {10, 0}}, false, {0.25 * std::sqrt(50.0), 0.25 * std::sqrt(50.0)}, {4, 4}},
      {"C bend, mirrored", {{0, 0}, {2, -2}, {8, -2}, {10, 0}}, false, {4, 4}, {0.25 * std::sqrt(50.0), 0.25 * std::sqrt(50.0)}},
      {"C wide bend keeps width", {{0, 0}, {10, 0.5}, {20, 0.5}, {30, 0}}, false, {4, 4}, {4, 4}},
  };
  for (const auto& c : cases) {
    std::vector<double> a, b;
    // Width 8 times the factor 0.5 gives the unclamped half width of 4. The results hold one value
    // per segment end for each side, hence two entries.
    ClampStrokeHalfWidths(Stroke(full, c.points), 0.5f, c.noClamp, t, a, b);
    ASSERT_EQ(a.size(), 2u) << c.name;
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_NEAR(a[i], c.a[i], 1e-9) << c.name << " side A " << i;
      EXPECT_NEAR(b[i], c.b[i], 1e-9) << c.name << " side B " << i;
    }
  }
}

TEST(BezierStrokeTest, BrokenPointsDrawNothingAndDoNotCrash) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct { const char* name; std::vector<PointD> points; } cases[] = {
      {"NaN end", {{10, 10}, {20, 10}, {30, 10}, {nan, 10}}},
      {"far end", {{10, 10}, {20, 10}, {30, 10}, {1e15, 10}}},
      {"infinite width", {{10, 10}, {20, 10}, {30, 10}, {40, 10}}},
  };
  for (const auto& c : cases) {
    // The infinite width is chosen by the case name, as its points are ordinary. Renaming that
    // entry alone would turn it into a normal stroke of width 4, which does paint.
    CurveStroke s = Stroke(std::string(c.name) == "infinite width" ? std::numeric_limits<double>::infinity() : 4,
                           c.points);
    EXPECT_TRUE(Pixels(s).empty()) << c.name;
  }
}

TEST(BezierStrokeTest, RenderCurveStrokesCyclesOperationsAndWidensColours) {
  Image<unsigned short> tile(PixelFormat(kColorModelRGB, 3, true, 0, 1), Rect(0, 0, 64, 64));
  // The concrete type is kept here so the recordings can be read afterwards; the list below shares
  // the same objects through its pointers.
  auto ops = std::vector<std::shared_ptr<RecordingColorOperation<unsigned short>>>{
      std::make_shared<RecordingColorOperation<unsigned short>>(),
      std::make_shared<RecordingColorOperation<unsigned short>>(),
      std::make_shared<RecordingColorOperation<unsigned short>>()};
  const RasterOperationList list(ops.begin(), ops.end());
  std::vector<CurveStroke> strokes;
  for (int m = 0; m < 8; ++m) {
    strokes.push_back(Stroke(4, {{5.0, 5.0 + 6 * m}, {15.0, 5.0 + 6 * m}, {25.0, 5.0 + 6 * m}, {35.0, 5.0 + 6 * m}}));
    strokes.back().color = stroke_test::Rgba8(255, 128, 1, 255);
  }
  DummyAbortTester abort;
  RenderCurveStrokes<unsigned short>(strokes, tile, list, WorkToImageTransform{}, abort);
  // Stroke m goes to operation m % 3, so eight strokes split into 3, 3 and 2, with the colour set
  // once per stroke.
  const int expected[] = {3, 3, 2};  // strokes 0,3,6 / 1,4,7 / 2,5
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ops[size_t(i)]->setColorCalls, expected[i]) << i;
    // Eight-bit values are scaled by 32768 / 255 and rounded: 255 becomes 32768, 128 becomes 16448
    // (from 16448.25) and 1 becomes 129 (from 128.502).
    EXPECT_EQ(ops[size_t(i)]->color.data[0], 32768);
    EXPECT_EQ(ops[size_t(i)]->color.data[1], 16448);
    EXPECT_EQ(ops[size_t(i)]->color.data[2], 129);
  }
  // Operation 1 painted strokes 1, 4 and 7: stroke m covers rows 3 + 6m .. 6 + 6m.
  std::set<int> rows;
  for (const Point& p : ops[1]->pixels) rows.insert((p.y - 3) / 6);
  EXPECT_EQ(rows, (std::set<int>{1, 4, 7}));

  // This reuses the same operations, so it has to come after the checks on their call counts and
  // pixels.
  struct AlwaysAborted : AbortTester {
    bool IsAborted() override { return true; }
  } aborted;
  EXPECT_THROW(RenderCurveStrokes<unsigned short>(strokes, tile, list, WorkToImageTransform{}, aborted),
               RenderAbortException);
  // An operation that takes no colour must fail the render with an exception instead of being
  // skipped. The tester passed here let the first render finish, so an abort is not the cause.
  const RasterOperationList notColour{std::make_shared<stroke_test::RecordingOperation>()};
  EXPECT_THROW(RenderCurveStrokes<unsigned short>(strokes, tile, notColour, WorkToImageTransform{}, abort),
               RenderException);
}

// The input has 4, 11 and 7 points, neither sorted nor reversed, so leaving or flipping the order
// would fail. The extra point makes 11, which is not a whole number of segments, and it must
// survive the sort.
TEST(BezierStrokeTest, SortPutsMorePointsFirst) {
  std::vector<CurveStroke> strokes = {Stroke(1, Chain(1)), Stroke(1, Chain(3)), Stroke(1, Chain(2))};
  strokes[1].points.push_back(PointD{});  // 11 points
  SortCurveStrokes(strokes);
  EXPECT_EQ(strokes[0].points.size(), 11u);
  EXPECT_EQ(strokes[1].points.size(), 7u);
  EXPECT_EQ(strokes[2].points.size(), 4u);
  std::vector<CurveStroke> none;
  SortCurveStrokes(none);
  EXPECT_TRUE(none.empty());
}

}  // namespace
