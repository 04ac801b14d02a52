/*
 * Checks how edge pixels become brush strokes: a walk over the edge map yields pieces of points,
 * each piece is fitted with Bezier curves and offset to both sides, and the strokes then get a
 * minimum width and a colour. Scene supplies small hand-drawn inputs; its Pieces method shows the
 * walk alone through a recording subclass, while Paint builds the real generator. PictureFields
 * derives the inputs from a sample picture instead, for the tests that compare runs, threads and
 * tracing orders exactly. Colours draw on one seeded random sequence, so the order of the strokes
 * is part of the expected result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "image/sample_picture.h"
#include "paint/toolkit/color_variation.h"
#include "paint/toolkit/edge_strokes.h"
#include "paint/toolkit/stroke_detail_maps.h"

namespace {

using ByteMap = SingleChannelImage<unsigned char>;
using GreyField = SingleChannelImage<unsigned short>;
using FloatField = SingleChannelImage<float>;

// Reports an abort at the first poll, so a GenerateStrokes call that asks even once has to leave
// by its exception.
struct AlwaysAbort final : AbortTester {
  bool IsAborted() override { return true; }
};

// Fills the whole rectangle, so a test only has to write the pixels that differ. An empty
// rectangle is accepted too, which the tiny-input cases rely on.
template <typename T>
std::unique_ptr<SingleChannelImage<T>> Filled(const Rect& r, T value) {
  auto f = std::make_unique<SingleChannelImage<T>>(r);
  f->Fill(value, r);
  return f;
}

// Builds an opaque picture of one colour. Pixels are addressed in the rectangle's own coordinates,
// so the loops start at r.left and r.top, and an empty rectangle writes nothing.
std::unique_ptr<Image<unsigned char>> Picture(const Rect& r, int red, int green, int blue) {
  auto image = std::make_unique<Image<unsigned char>>(PixelFormat::RGBA(), r);
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      unsigned char* p = image->PixelAddress(x, y);
      p[0] = static_cast<unsigned char>(red);
      p[1] = static_cast<unsigned char>(green);
      p[2] = static_cast<unsigned char>(blue);
      p[3] = 255;
    }
  return image;
}

// Records the pieces the walk hands over and makes one two-point stroke each.
class RecordingEdgeStrokes final : public CurvedEdgeStrokes<unsigned char> {
 public:
  RecordingEdgeStrokes(const ByteMap& edges, const GreyField& grey, const Image<unsigned char>& source)
      : CurvedEdgeStrokes<unsigned char>(edges, grey, source) {}
  // Keeps a copy of the piece and adds exactly one stroke for it, which lets Scene::Pieces check
  // that strokes and pieces match in number. A one-point piece is fine: front and back are then
  // the same point.
  void TraceStroke(int& status, std::vector<CurveStroke>& out, float, const std::vector<PointD>& piece) override {
    status = 0;
    pieces.push_back(piece);
    CurveStroke s;
    s.width = 0.5;
    s.points = {piece.front(), piece.back()};
    out.push_back(s);
  }
  // Counts calls only; the total must equal the number of strokes, so each stroke is coloured
  // once.
  void ColorStroke(CurveStroke&) override { ++colored; }
  std::vector<std::vector<PointD>> pieces;
  int colored = 0;
};

// A picture, a flat grey field and an edge map of the same rectangle.
struct Scene {
  Rect rect;
  // Starts out all zero, meaning no edges; tests draw non-zero pixels into it before calling
  // Pieces or Paint.
  ByteMap edges;
  // Flat at 16384, so it has no gradient and cannot tilt the tangents of a fitted curve. Tests
  // that need tilted ends write a slope into it.
  std::unique_ptr<GreyField> grey;
  std::unique_ptr<FloatField> limit;
  // Held by pointer so that a test can swap in another picture. The swap has to come before Paint,
  // which dereferences the pointer when it builds the generator.
  std::unique_ptr<Image<unsigned char>> source;
  explicit Scene(const Rect& r)
      : rect(r), edges(r), grey(Filled<unsigned short>(r, 16384)), limit(Filled(r, 0.0f)),
        source(Picture(r, 90, 120, 150)) {
    edges.Fill(0, r);
  }
  // Runs the walk with a recording generator and returns the pieces in the order they were handed
  // over. With the default split cosine of 0, a chain is cut where it turns back at less than a
  // right angle; the default minimum drops pieces of a single point.
  std::vector<std::vector<PointD>> Pieces(float size, double splitCosine = 0.0, int minimumPoints = 2) {
    RecordingEdgeStrokes g(edges, *grey, *source);
    g.splitCosine = splitCosine;
    std::vector<CurveStroke> out;
    DummyAbortTester abort;
    NullProgressSink sink;
    g.GenerateStrokes(out, size, &abort, &sink, 1.0f, minimumPoints);
    EXPECT_EQ(out.size(), g.pieces.size());
    EXPECT_EQ(g.colored, int(out.size()));
    return g.pieces;
  }
  std::unique_ptr<PaintEdgeStrokes<unsigned char>> Paint(double deviationFraction = 0.5, double offsetFactor = 1.0,
                                                         float variation = 0.0f, int seed = 1) {
    // The 0.75 is the step factor: chain points lie at least 0.75 x size apart. Strokes are laid
    // 0.5 x size x offsetFactor from the edge, so an offset factor of 0 leaves them on the edge
    // itself.
    return std::make_unique<PaintEdgeStrokes<unsigned char>>(*source, *grey, edges, *limit, 0.1, deviationFraction,
                                                             0.0, 1000.0, offsetFactor, 0.75, variation, seed);
  }
};

double Distance(PointD a, PointD b) { return std::hypot(a.x - b.x, a.y - b.y); }

TEST(EdgeStrokesTest, LoneOrBorderPixelsGiveNoStroke) {
  Scene scene(Rect(0, 0, 20, 12));
  // With the default minimum of two points this pixel gives nothing; the same scene is walked
  // again below with a minimum of one.
  scene.edges.At(7, 5) = 200;
  EXPECT_TRUE(scene.Pieces(4.0f).empty());

  // A lone pixel with a minimum of one point is a piece of its own.
  const auto single = scene.Pieces(4.0f, 0.0, 1);
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(single[0].size(), 1u);

  Scene border(Rect(0, 0, 20, 12));
  // The outermost rows and columns are never walked, so a full frame of edge pixels gives no piece
  // even when one point would be enough.
  for (int x = 0; x < 20; ++x) border.edges.At(x, 0) = border.edges.At(x, 11) = 255;
  for (int y = 0; y < 12; ++y) border.edges.At(0, y) = border.edges.At(19, y) = 255;
  EXPECT_TRUE(border.Pieces(4.0f, 0.0, 1).empty());
}

TEST(EdgeStrokesTest, StraightLineGivesOneChainFromItsLeftEnd) {
  // Points every whole step; the chain ends on the final pixel when that
  // lands on a step, else on the pixel before it when that lies more than
  // half a step beyond the last point.
  const struct { int length; float size; double step; double lastX; } cases[] = {
      {100, 4.0f, 3.0, 109},  // 99 is 33 whole steps
      {101, 4.0f, 3.0, 109},
      {102, 4.0f, 3.0, 109},
      {100, 8.0f, 6.0, 106},
      {102, 8.0f, 6.0, 110},  // the pixel before the final one, 4 beyond
  };
  for (const auto& c : cases) {
    Scene scene(Rect(0, 0, 130, 21));
    // The line covers x = 10 to 9 + length. For length 102 and size 4 the last whole step is 109
    // and the pixel before the final one is 110, only 1 beyond and less than half of 3, so the
    // chain stays at 109. For size 8 the last step is 106, and 110 is 4 beyond, more than half of
    // 6, so it is added.
    for (int x = 10; x < 10 + c.length; ++x) scene.edges.At(x, 10) = 255;
    const auto pieces = scene.Pieces(c.size);
    ASSERT_EQ(pieces.size(), 1u) << c.length;
    const auto& chain = pieces[0];
    EXPECT_EQ(chain.front().x, 10.0) << c.length;
    EXPECT_EQ(chain.back().x, c.lastX) << c.length;
    for (size_t k = 1; k < chain.size(); ++k) {
      // The closing pixel needs only half a step.
      EXPECT_GE(chain[k].x - chain[k - 1].x, k + 1 < chain.size() ? c.step : 0.5 * c.step) << c.length;
      EXPECT_EQ(chain[k].y, 10.0);
    }
  }
}

TEST(EdgeStrokesTest, StraightLineGetsAStrokeOnEachSide) {
  Scene scene(Rect(0, 0, 130, 41));
  for (int x = 10; x < 110; ++x) scene.edges.At(x, 20) = 255;
  // Half of size 8 times the factor: 0.5 x 8 x 1 = 4 and 0.5 x 8 x 2.5 = 10. The scene is 41 high
  // with the edge at y = 20, so both offsets stay inside it.
  const struct { double offsetFactor; double distance; } cases[] = {{1.0, 4.0}, {2.5, 10.0}};
  for (const auto& c : cases) {
    auto paint = scene.Paint(0.5, c.offsetFactor);
    std::vector<CurveStroke> out;
    DummyAbortTester abort;
    NullProgressSink sink;
    paint->GenerateStrokes(out, 8.0f, &abort, &sink, 1.0f, 2);
    ASSERT_EQ(out.size(), 2u);
    // Side 0 lies towards +y of a rightward edge, side 1 towards -y.
    for (int side = 0; side < 2; ++side) {
      const double y = 20.0 + (side == 0 ? c.distance : -c.distance);
      for (const PointD& p : out[size_t(side)].points) EXPECT_NEAR(p.y, y, 1e-9) << c.offsetFactor;
      // The ends are pushed outwards along the stroke, so it starts left of the first edge pixel
      // at x = 10.
      EXPECT_LT(out[size_t(side)].points.front().x, 10.0);
      EXPECT_GT(out[size_t(side)].points.back().x, 105.0);
    }
  }
}

TEST(EdgeStrokesTest, AcuteFoldIsCutOnlyBelowTheSplitAngle) {
  // Right along y = 10, then back down-left at 45 degrees; between the
  // chain points about the fold the angle is 72 degrees (cosine 0.32).
  Scene scene(Rect(0, 0, 40, 30));
  for (int x = 10; x <= 30; ++x) scene.edges.At(x, 10) = 255;
  for (int k = 1; k <= 10; ++k) scene.edges.At(30 - k, 10 + k) = 255;
  // Steps of 3 put chain points at (25, 10), (28, 10) and (27, 13). Seen from the middle one the
  // arms are (-3, 0) and (-1, 3), with cosine 3 / (3 x 3.162) = 0.316. The chain is cut when this
  // exceeds the split cosine: 0.3 cuts, 0.35 does not.
  const struct { double splitCosine; size_t pieces; } cases[] = {{0.0, 2}, {0.3, 2}, {0.35, 1}, {1.0, 1}};
  for (const auto& c : cases) {
    const auto pieces = scene.Pieces(4.0f, c.splitCosine);
    ASSERT_EQ(pieces.size(), c.pieces) << c.splitCosine;
    if (c.pieces == 2) {
      // Both pieces keep the point of the cut, so the strokes meet there without a gap.
      EXPECT_EQ(pieces[0].back().x, pieces[1].front().x);
      EXPECT_EQ(pieces[0].back().y, 10.0);
      EXPECT_GT(pieces[1].back().y, 15.0);
    }
  }
}

TEST(EdgeStrokesTest, ColourBoundaryCutsTheSegmentAtHalfAndResumesAtSixTenths) {
  // Red left of x = 20, blue from there: 7 of the 11 samples of a straight
  // segment from (10, 10) to (40, 10) deviate from its red start.
  const Rect r(0, 0, 50, 21);
  Scene scene(r);
  scene.source = Picture(r, 200, 0, 0);
  for (int y = 0; y < 21; ++y)
    for (int x = 20; x < 50; ++x) {
      unsigned char* p = scene.source->PixelAddress(x, y);
      p[0] = 0;
      p[2] = 200;
    }
  const std::vector<PointD> piece = {{10, 10}, {40, 10}};
  // The samples lie at x = 10, 13, ..., 40, and the seven from 22 on are blue. 7 / 11 is 0.64, yet
  // a fraction of 0.7 still cuts and 0.8 does not, so the count is not compared as a plain share
  // of 11. Changing the number of samples or the rounding would show up here.
  const struct { double deviationFraction; size_t strokesPerSide; } cases[] = {{0.5, 2}, {0.7, 2}, {0.8, 1}};
  for (const auto& c : cases) {
    // Offset factor 0 keeps both sides on the line y = 10, so the colour boundary is met at the
    // same place on each.
    auto paint = scene.Paint(c.deviationFraction, 0.0);
    std::vector<CurveStroke> out;
    // Starts at a value other than 0 to prove that TraceStroke sets the status itself.
    int status = 7;
    paint->TraceStroke(status, out, 4.0f, piece);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(out.size(), 2 * c.strokesPerSide) << c.deviationFraction;
    if (c.strokesPerSide == 2) {
      // Both ends move out by width 4 x 0.2.
      EXPECT_NEAR(out[0].points.back().x, 25.0 + 0.8, 1e-9);
      EXPECT_NEAR(out[1].points.front().x, 28.0 - 0.8, 1e-9);
      EXPECT_NEAR(out[1].points.back().x, 40.0 + 0.8, 1e-9);
    }
  }
}

TEST(EdgeStrokesTest, ShortSingleSegmentIsStraightenedAtHalfTheOffset) {
  // A grey slope tilts the end tangents; the segment is shorter than
  // 0.75 x size, so it is laid straight, 0.5 x 0.5 x offset factor x size away.
  const Rect r(0, 0, 40, 40);
  Scene scene(r);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) scene.grey->At(x, y) = static_cast<unsigned short>(100 * x + 300 * y);
  auto paint = scene.Paint(0.5, 1.0);
  std::vector<CurveStroke> out;
  int status = 0;
  // The segment is 4 long, under 0.75 x 8 = 6. The offset is 0.5 x 0.5 x 1 x 8 = 2, hence y = 22
  // and 18.
  paint->TraceStroke(status, out, 8.0f, {{20, 20}, {24, 20}});
  ASSERT_EQ(out.size(), 2u);
  for (int side = 0; side < 2; ++side) {
    const auto& p = out[size_t(side)].points;
    ASSERT_EQ(p.size(), 4u);
    const double y = side == 0 ? 22.0 : 18.0;
    for (const PointD& q : p) EXPECT_NEAR(q.y, y, 1e-9) << side;
    // Inner handles at thirds of the chord, 4 / 3 apart, make the curve a straight line in spite
    // of the grey slope.
    EXPECT_NEAR(p[1].x, 20.0 + 4.0 / 3.0, 1e-9);
    EXPECT_NEAR(p[2].x, 20.0 + 8.0 / 3.0, 1e-9);
    EXPECT_NEAR(p[0].x, 20.0 - 0.8, 1e-9);  // width min(8, 4) x 0.2
    EXPECT_DOUBLE_EQ(out[size_t(side)].width, 4.0);
  }
}

TEST(EdgeStrokesTest, WidthsMeetTheMinimumAndColoursFollowTheOutputOrder) {
  const auto picture = MakeSamplePicture8(160, 120);
  const Rect r = picture->GetRect();
  Scene scene(r);
  scene.source = std::make_unique<Image<unsigned char>>(picture->format, r);
  scene.source->CopyFrom(*picture);
  // Crossing verticals, horizontals and a diagonal break the walk into many pieces, so that a
  // wrong colouring order has plenty of strokes to show up in.
  for (int y = 0; y < r.bottom; ++y)
    for (int x = 0; x < r.right; ++x)
      scene.edges.At(x, y) = (x % 23 == 5 || y % 17 == 3 || x == y) ? 255 : 0;
  // Size 3 lies close to the minimum width of 2.5 passed below, so narrower strokes have to be
  // raised to it.
  auto paint = scene.Paint(0.5, 1.0, 0.4f, 77);
  std::vector<CurveStroke> out;
  DummyAbortTester abort;
  NullProgressSink sink;
  paint->GenerateStrokes(out, 3.0f, &abort, &sink, 2.5f, 2);
  ASSERT_GT(out.size(), 20u);
  // One generator with the seed given to Paint is used for all strokes in turn. A stroke coloured
  // out of order, twice or not at all would shift the random sequence for those after it.
  RandomGenerator random(77);
  for (const CurveStroke& s : out) {
    EXPECT_GE(s.width, 2.5);
    ASSERT_GE(s.points.size(), 4u);
    // The colour is taken at the second control point, rounded to the nearest pixel and clamped
    // into the picture, since offset strokes can reach past its border.
    const int x = std::clamp(int(std::floor(s.points[1].x + 0.5)), r.left, r.right - 1);
    const int y = std::clamp(int(std::floor(s.points[1].y + 0.5)), r.top, r.bottom - 1);
    Pixel<unsigned char> expected(picture->format);
    std::memcpy(expected.components, picture->PixelAddress(x, y), size_t(expected.format.totalChannels));
    JitterColor(expected, 0.4f, random);
    for (int k = 0; k < expected.format.totalChannels; ++k) EXPECT_EQ(s.color[k], expected[k]);
  }
}

TEST(EdgeStrokesTest, FitBezierToPolylineCases) {
  const Rect r(0, 0, 30, 30);
  auto flat = Filled<unsigned short>(r, 5000);
  auto slope = Filled<unsigned short>(r, 0);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) slope->At(x, y) = static_cast<unsigned short>(200 * x);
  // Reused for every call below, so each call has to replace the earlier contents rather than
  // append to them.
  std::vector<PointD> c;

  // One point: a segment of the size across the gradient, else along x.
  FitBezierToPolyline(*slope, {{10, 10}}, 6.0, c);
  // The gradient runs along x, so the segment runs along y through the point: 10 + 3 down to 10 -
  // 3, with the first handle a third of the way in, at 13 - 2 = 11.
  ASSERT_EQ(c.size(), 4u);
  EXPECT_NEAR(c[0].x, 10.0, 1e-12);
  EXPECT_NEAR(c[0].y, 13.0, 1e-12);
  EXPECT_NEAR(c[3].y, 7.0, 1e-12);
  EXPECT_NEAR(c[1].y, 11.0, 1e-12);
  FitBezierToPolyline(*flat, {{10, 10}}, 6.0, c);
  EXPECT_NEAR(c[0].x, 7.0, 1e-12);
  EXPECT_NEAR(c[3].x, 13.0, 1e-12);

  // Two points: handles along the tangents, turned towards each other.
  FitBezierToPolyline(*slope, {{10, 10}, {10, 16}}, 6.0, c);
  ASSERT_EQ(c.size(), 4u);
  // The chord is 6 long, so the handles are 2 long: 10 + 2 = 12 and 16 - 2 = 14.
  EXPECT_NEAR(c[1].x, 10.0, 1e-12);
  EXPECT_NEAR(c[1].y, 12.0, 1e-12);
  EXPECT_NEAR(c[2].y, 14.0, 1e-12);
  // Across the gradient on a diagonal chord: handles stay vertical.
  FitBezierToPolyline(*slope, {{10, 10}, {13, 14}}, 6.0, c);
  EXPECT_NEAR(c[1].x, 10.0, 1e-12);
  EXPECT_GT(c[1].y, 10.0);
  EXPECT_NEAR(c[2].x, 13.0, 1e-12);
  EXPECT_LT(c[2].y, 14.0);
  // Outside the field: thirds of the chord.
  FitBezierToPolyline(*slope, {{0, 5}, {-6, 5}}, 6.0, c);
  // The point (0, 5) is in the first column of the field, but its handle is expected on the chord
  // as well: -2, where a vertical tangent would leave x at 0.
  EXPECT_NEAR(c[1].x, -2.0, 1e-12);
  EXPECT_NEAR(c[2].x, -4.0, 1e-12);

  // Three or more: 3k + 1 points through the input, collinear inner
  // handles, and a last segment symmetric about its chord.
  const std::vector<PointD> points = {{0, 0}, {4, 3}, {9, 3}, {12, 8}, {12, 14}};
  FitBezierToPolyline(*flat, points, 6.0, c);
  // Five points make four segments: 3 x 4 + 1 = 13 control points, with input point i at index 3i.
  ASSERT_EQ(c.size(), 13u);
  for (size_t i = 0; i < points.size(); ++i) {
    EXPECT_EQ(c[3 * i].x, points[i].x);
    EXPECT_EQ(c[3 * i].y, points[i].y);
  }
  // At each inner point the incoming and outgoing handles must have a zero cross product and a
  // positive dot product, so the curve passes through without a kink or a reversal.
  for (size_t j = 1; j + 1 < points.size(); ++j) {
    const PointD in{c[3 * j].x - c[3 * j - 1].x, c[3 * j].y - c[3 * j - 1].y};
    const PointD out{c[3 * j + 1].x - c[3 * j].x, c[3 * j + 1].y - c[3 * j].y};
    EXPECT_NEAR(in.x * out.y - in.y * out.x, 0.0, 1e-9) << j;
    EXPECT_GT(in.x * out.x + in.y * out.y, 0.0) << j;
  }
  // The last segment has no following point to take its end tangent from. Its two handles must
  // have opposite components along the chord and equal ones across it. The chord from (12, 8) to
  // (12, 14) is 6 long, so the first handle is 2 long.
  const PointD a = c[9], h1 = c[10], h2 = c[11], b = c[12];
  const double l = Distance(a, b);
  const PointD u{(b.x - a.x) / l, (b.y - a.y) / l};
  const PointD d1{h1.x - a.x, h1.y - a.y}, d2{h2.x - b.x, h2.y - b.y};
  EXPECT_NEAR(d1.x * u.x + d1.y * u.y, -(d2.x * u.x + d2.y * u.y), 1e-9);
  EXPECT_NEAR(u.x * d1.y - u.y * d1.x, u.x * d2.y - u.y * d2.x, 1e-9);
  EXPECT_NEAR(Distance(a, h1), l / 3.0, 1e-9);

  // No input points must also clear what the previous call left in c.
  FitBezierToPolyline(*flat, {}, 6.0, c);
  EXPECT_TRUE(c.empty());
}

// Pen lines are traced at a spacing of about the pen width; a fold or a
// right angle in the trace must not swing the fitted curve out past the
// traced points by more than a third of the spacing (well inside the pen).
TEST(EdgeStrokesTest, FittedCurveStaysNearSharpTurns) {
  auto flat = Filled<unsigned short>(Rect(0, 0, 60, 60), 5000);
  const double spacing = 12.0;
  const std::vector<std::vector<PointD>> traces = {
      {{10, 30}, {22, 30}, {34, 30}, {23, 34}, {11, 35}},   // hairpin
      {{10, 10}, {22, 10}, {34, 10}, {34, 22}, {34, 34}},   // right angle
      {{10, 10}, {22, 10}, {22, 22}, {10, 22}, {10, 34}}};  // zigzag
  std::vector<PointD> c;
  for (size_t k = 0; k < traces.size(); ++k) {
    const std::vector<PointD>& p = traces[k];
    // The bounds start inverted, so the first point sets all four of them.
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (const PointD& q : p) {
      x0 = std::min(x0, q.x), x1 = std::max(x1, q.x);
      y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
    }
    FitBezierToPolyline(*flat, p, 10.0, c);
    ASSERT_EQ(c.size(), 3 * p.size() - 2);
    // 12 / 3 = 4: the hairpin, whose points reach x = 34, may bulge to 38 at most.
    const double slack = spacing / 3.0;
    for (size_t i = 0; i + 3 < c.size(); i += 3)
      for (int s = 0; s <= 64; ++s) {
        // Evaluates the cubic at 65 parameters per segment, because control points may lie outside
        // the bounds while the curve itself does not.
        const double u = s / 64.0, v = 1.0 - u;
        const double b0 = v * v * v, b1 = 3 * u * v * v, b2 = 3 * u * u * v, b3 = u * u * u;
        const double x = b0 * c[i].x + b1 * c[i + 1].x + b2 * c[i + 2].x + b3 * c[i + 3].x;
        const double y = b0 * c[i].y + b1 * c[i + 1].y + b2 * c[i + 2].y + b3 * c[i + 3].y;
        EXPECT_GE(x, x0 - slack) << k;
        EXPECT_LE(x, x1 + slack) << k;
        EXPECT_GE(y, y0 - slack) << k;
        EXPECT_LE(y, y1 + slack) << k;
      }
  }
}

TEST(EdgeStrokesTest, SegmentHelpersKeepTheirEnds) {
  const PointD s[4] = {{0, 0}, {3, 0}, {6, 0}, {9, 0}};
  PointD o[4];
  OffsetBezierSegment(s, 2.0, 0, o);
  EXPECT_DOUBLE_EQ(o[0].y, 2.0);
  EXPECT_DOUBLE_EQ(o[2].x, 6.0);
  OffsetBezierSegment(s, 2.0, 1, o);
  EXPECT_DOUBLE_EQ(o[3].y, -2.0);
  const PointD curved[4] = {{0, 0}, {0, 4}, {8, 4}, {8, 0}};
  PointD q[4];
  // The full range has to give back the same end points and tangent directions.
  SubdivideBezierSegment(curved, 0.0, 1.0, q);
  EXPECT_DOUBLE_EQ(q[0].x, 0.0);
  EXPECT_DOUBLE_EQ(q[3].x, 8.0);
  EXPECT_NEAR(q[1].x, 0.0, 1e-12);  // the end tangents hold at 0 and 1
  EXPECT_NEAR(q[2].x, 8.0, 1e-12);
  SubdivideBezierSegment(curved, 0.5, 0.5, q);
  // A range of zero length collapses to the point at 0.5, where y is 0.75 x 4 = 3.
  EXPECT_DOUBLE_EQ(q[0].y, 3.0);

  std::vector<PointD> line = {{5, 5}, {8, 5}};
  // The ends move 2 outwards along the line, to 3 and 10; the second is clamped to 8, the last
  // column of a rectangle whose right side is 9.
  ExtendPolylineEnds(line, 2.0, Rect(0, 0, 9, 9));
  EXPECT_DOUBLE_EQ(line[0].x, 3.0);
  EXPECT_DOUBLE_EQ(line[1].x, 8.0);  // clamped into the last column
  std::vector<PointD> one = {{5, 5}};
  ExtendPolylineEnds(one, 2.0, Rect(0, 0, 9, 9));
  // A single point has no direction to extend in, so it stays put.
  EXPECT_DOUBLE_EQ(one[0].x, 5.0);
}

TEST(EdgeStrokesTest, TinyOrEmptyInputsAreSafe) {
  const struct { const char* name; Rect edges, fields, source; } cases[] = {
      {"empty edge map", Rect(), Rect(0, 0, 20, 20), Rect(0, 0, 20, 20)},
      {"1x1 edge map", Rect(3, 3, 4, 4), Rect(0, 0, 20, 20), Rect(0, 0, 20, 20)},
      {"empty fields", Rect(0, 0, 20, 20), Rect(), Rect(0, 0, 20, 20)},
      {"1x1 fields", Rect(0, 0, 20, 20), Rect(9, 9, 10, 10), Rect(0, 0, 20, 20)},
      {"empty source", Rect(0, 0, 20, 20), Rect(0, 0, 20, 20), Rect()},
  };
  for (const auto& c : cases) {
    ByteMap edges(c.edges);
    edges.Fill(255, c.edges);
    auto grey = Filled<unsigned short>(c.fields, 100);
    auto limit = Filled(c.fields, 2.0f);
    auto source = Picture(c.source, 1, 2, 3);
    PaintEdgeStrokes<unsigned char> paint(*source, *grey, edges, *limit, 0.1, 0.5, 0.0, 10.0, 1.0, 0.75, 0.5f, 3);
    // One stroke is put in beforehand to tell a call that returns early, leaving it there, from
    // one that clears the output first.
    std::vector<CurveStroke> out(1);
    DummyAbortTester abort;
    NullProgressSink sink;
    paint.GenerateStrokes(out, 4.0f, &abort, &sink, 1.0f, 1);
    // Shrinking by one pixel leaves nothing to walk, so GenerateStrokes returns before it touches
    // the output.
    if (c.edges.Inflated(-1).IsEmpty()) {
      EXPECT_EQ(out.size(), 1u) << c.name;  // left as it was
    }
    // Here there are edges to walk but no picture to take colours from: the output is cleared and
    // no stroke is added.
    if (c.source.IsEmpty()) {
      EXPECT_TRUE(out.empty()) << c.name;
    }
    int status = 0;
    paint.TraceStroke(status, out, 4.0f, {{5, 5}, {9, 7}, {12, 12}});
    // Called directly, TraceStroke reports -1 for an empty source. Empty edge maps or fields are
    // no failure, and the piece may reach outside them.
    EXPECT_EQ(status, c.source.IsEmpty() ? -1 : 0) << c.name;
  }
}

TEST(EdgeStrokesTest, AbortLeavesByTheRenderAbort) {
  Scene scene(Rect(0, 0, 20, 20));
  auto paint = scene.Paint();
  std::vector<CurveStroke> out;
  AlwaysAbort abort;
  NullProgressSink sink;
  // The scene has no edge pixels, so the abort is polled even when there is nothing to trace.
  EXPECT_THROW(paint->GenerateStrokes(out, 4.0f, &abort, &sink, 1.0f, 2), RenderAbortException);
}

// The grey field, gradient and edge map of a picture, as a set-up builds them.
struct PictureFields {
  // Has to stay the first member: members are initialised in the order they are declared, and the
  // fields after it take their rectangle from it.
  Rect r;
  GreyField grey;
  FloatField strength, dx, dy;
  ByteMap edges;
  StrokeDetailMaps maps;
  explicit PictureFields(const Image<unsigned char>& picture)
      : r(picture.GetRect()), grey(r), strength(r), dx(r), dy(r), edges(r) {
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        const unsigned char* p = picture.PixelAddress(x, y);
        // The three weights add up to 32768, so white gives exactly 32768 and the result fits an
        // unsigned short.
        grey.At(x, y) = static_cast<unsigned short>((p[0] * 9798 + p[1] * 19235 + p[2] * 3735) / 255);
      }
    // A second pass, because each gradient reads the grey of the pixel to the right and the one
    // below, which the first pass would not have written yet.
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        // The neighbours of a border pixel lie outside the rectangle, which is why they are read
        // through Get and not At. Dividing by 32768 makes a step from black to white count as 1.
        const float gx = (float(grey.Get(x + 1, y)) - float(grey.Get(x - 1, y))) / 32768.0f;
        const float gy = (float(grey.Get(x, y + 1)) - float(grey.Get(x, y - 1))) / 32768.0f;
        dx.At(x, y) = gx;
        dy.At(x, y) = gy;
        // Saturates once the gradient reaches a quarter of full scale: 4 x 0.25 = 1.
        strength.At(x, y) = std::min(1.0f, 4.0f * std::sqrt(gx * gx + gy * gy));
      }
    DummyAbortTester abort;
    NullProgressSink sink;
    // Also writes the edge map, which has no content before this call.
    BuildStrokeDetailMaps(maps, edges, strength, dx, dy, 0.9f, true, &abort, &sink);
  }
};

// Detail maps and edge strokes of the sample picture as bytes.
std::vector<unsigned char> BuildFromSamplePicture(const Image<unsigned char>& picture) {
  PictureFields fields(picture);
  const Rect r = fields.r;
  const GreyField& grey = fields.grey;
  const FloatField& strength = fields.strength;
  const ByteMap& edges = fields.edges;
  const StrokeDetailMaps& maps = fields.maps;
  DummyAbortTester abort;
  NullProgressSink sink;
  PaintEdgeStrokes<unsigned char> paint(picture, grey, edges, strength, 0.15, 0.5, 0.0, 4.0, 1.0, 0.75, 0.3f, 12);
  std::vector<CurveStroke> strokes;
  paint.GenerateStrokes(strokes, 6.0f, &abort, &sink, 2.0f, 2);

  std::vector<unsigned char> bytes;
  auto append = [&bytes](const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    bytes.insert(bytes.end(), b, b + n);
  };
  // Copied row by row, so that just the pixels of the rectangle enter the comparison and not how
  // the rows are laid out in memory.
  for (int y = r.top; y < r.bottom; ++y) append(edges.PixelAddress(r.left, y), size_t(r.Width()));
  for (int y = r.top; y < r.bottom; ++y) append(maps.primaryMap->PixelAddress(r.left, y), size_t(r.Width()));
  append(&maps.highLevel, 1);
  for (const CurveStroke& s : strokes) {
    // Width, points and colour are added one by one. The bytes of the stroke object itself would
    // include the pointer inside its vector, which differs between runs.
    append(&s.width, sizeof s.width);
    append(s.points.data(), s.points.size() * sizeof(PointD));
    append(s.color.components, 4);
  }
  return bytes;
}

TEST(EdgeStrokesTest, SamplePictureGivesTheSameBytesAcrossRunsAndThreads) {
  const auto picture = MakeSamplePicture8(320, 240);
  const std::vector<unsigned char> first = BuildFromSamplePicture(*picture);
  // The two maps take 2 x 76800 = 153600 bytes; the excess over that can only come from strokes,
  // so the comparison is not passed by empty output.
  ASSERT_GT(first.size(), size_t(2 * 320 * 240 + 1000));  // strokes were made
  EXPECT_EQ(BuildFromSamplePicture(*picture), first);
  // Sized before the threads start, since each thread holds a reference to its element and growing
  // the vector would invalidate it.
  std::vector<std::vector<unsigned char>> results(8);
  std::vector<std::thread> threads;
  for (auto& result : results) threads.emplace_back([&picture, &result] { result = BuildFromSamplePicture(*picture); });
  for (auto& t : threads) t.join();
  for (const auto& result : results) EXPECT_TRUE(result == first);
}

// The paint generator traces its pieces on the pool after the walk; the
// strokes must be those of tracing each piece as the walk hands it over.
TEST(EdgeStrokesTest, PiecesTracedApartGiveTheStrokesOfOneByOne) {
  const auto picture = MakeSamplePicture8(640, 480);
  const PictureFields f(*picture);
  // Makes a fresh generator on each call, so both ways of tracing begin the colour sequence at the
  // same seed.
  const auto paint = [&] {
    return std::make_unique<PaintEdgeStrokes<unsigned char>>(*picture, f.grey, f.edges, f.strength, 0.15, 0.5, 0.0,
                                                             4.0, 1.0, 0.75, 0.3f, 12);
  };
  DummyAbortTester abort;
  NullProgressSink sink;
  std::vector<CurveStroke> apart;
  paint()->GenerateStrokes(apart, 5.0f, &abort, &sink, 2.0f, 2);

  RecordingEdgeStrokes walk(f.edges, f.grey, *picture);
  // Has to equal the step factor given to the paint generator, or the recorded pieces would have
  // other points than the ones it traces.
  walk.stepFactor = 0.75;
  std::vector<CurveStroke> ignored;
  walk.GenerateStrokes(ignored, 5.0f, &abort, &sink, 2.0f, 2);
  ASSERT_GT(walk.pieces.size(), size_t(3 * 256));  // several lists of pieces
  const auto serial = paint();
  std::vector<CurveStroke> oneByOne;
  int status = 0;
  for (const std::vector<PointD>& piece : walk.pieces) serial->TraceStroke(status, oneByOne, 5.0f, piece);
  for (CurveStroke& stroke : oneByOne) {
    // Goes through float just as the minimum width does; comparing in double could keep digits
    // that the generator drops, and the widths below are compared exactly.
    stroke.width = double(std::max(2.0f, float(stroke.width)));
    // Colouring comes after all tracing and in output order, so the random draws fall on the same
    // strokes as in GenerateStrokes.
    serial->ColorStroke(stroke);
  }

  ASSERT_EQ(apart.size(), oneByOne.size());
  for (size_t i = 0; i < apart.size(); ++i) {
    ASSERT_EQ(apart[i].width, oneByOne[i].width) << i;
    ASSERT_EQ(apart[i].points.size(), oneByOne[i].points.size()) << i;
    for (size_t k = 0; k < apart[i].points.size(); ++k) {
      ASSERT_EQ(apart[i].points[k].x, oneByOne[i].points[k].x) << i;
      ASSERT_EQ(apart[i].points[k].y, oneByOne[i].points[k].y) << i;
    }
    ASSERT_EQ(std::memcmp(apart[i].color.components, oneByOne[i].color.components, 6), 0) << i;
  }
}

}  // namespace
