// Placement of the watercolour strokes on small synthetic feature images.
#include "media/watercolor/watercolor_strokes.h"

#include <gtest/gtest.h>

#include <QThreadPool>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "image/progress.h"

namespace {

// Feature images over a w x h rectangle: one RGBA colour, luminance and no
// edges.
struct Features {
  Features(int w, int h, unsigned char grey, unsigned char alpha, unsigned short luminanceValue)
      : rect(0, 0, w, h),
        colour(PixelFormat(kColorModelRGB, 3, true, 1, 1), rect),
        strength(rect),
        detail(rect),
        luminance(rect),
        ax(rect),
        ay(rect) {
    Pixel<unsigned char> p(colour.format);
    p.data[0] = p.data[1] = p.data[2] = grey;
    p.data[3] = alpha;
    colour.FillRect(p, rect);
    strength.Fill(0.0f, rect);
    detail.Fill(0, rect);
    luminance.Fill(luminanceValue, rect);
    ax.Fill(0.0f, rect);
    ay.Fill(0.0f, rect);
  }
  WatercolorFeatureImages Images() const {
    return WatercolorFeatureImages{&colour, &strength, nullptr, &detail, &luminance, &ax, &ay};
  }
  StrokeSettings Settings(int seed = 7) const {
    StrokeSettings s;
    s.workRect = rect;
    s.seed = seed;
    return s;
  }
  Rect rect;
  Image<unsigned char> colour;
  SingleChannelImage<float> strength;
  SingleChannelImage<unsigned char> detail;
  SingleChannelImage<unsigned short> luminance;
  SingleChannelImage<float> ax, ay;
};

std::vector<CurveStroke> Place(const Features& f, float coverage, int seed = 7, float size = 6.0f) {
  std::vector<CurveStroke> out;
  NullProgressSink progress;
  DummyAbortTester abort;
  GenerateWatercolorStrokes<unsigned char>(out, size, 2.0f, f.Images(), f.Settings(seed), coverage, 0.3, 0.05f, 1.5f,
                                           0.0f, &abort, &progress);
  return out;
}

TEST(WatercolorDropCurveTest, PassesItsThreePoints) {
  const struct {
    float coverage, luminance, expected;
  } rows[] = {
      {0.0f, 0.0f, 0.0f}, {0.0f, 0.5f, 0.4f}, {0.0f, 1.0f, 1.0f},
      {0.0f, 0.8f, float(6.0 / 2.2 - 2.0)}, {1.0f, 0.5f, 0.05f},
  };
  for (const auto& r : rows)
    EXPECT_NEAR(WatercolorDropCurve(r.coverage, r.luminance), r.expected, 1e-5f) << r.coverage << " " << r.luminance;
}

TEST(WatercolorPlacementTest, AlphaBelow63DropsTheSeed) {
  for (const int alpha : {62, 63}) {
    const Features f(40, 30, 120, (unsigned char)alpha, 8000);
    EXPECT_EQ(Place(f, 1.0f).empty(), alpha == 62) << alpha;
  }
}

TEST(WatercolorPlacementTest, AThinWorkingRectangleLeavesTheListAlone) {
  const Features f(2, 30, 120, 255, 8000);
  std::vector<CurveStroke> out(3);
  NullProgressSink progress;
  DummyAbortTester abort;
  GenerateWatercolorStrokes<unsigned char>(out, 6.0f, 2.0f, f.Images(), f.Settings(), 1.0f, 0.3, 0.05f, 1.5f, 0.0f,
                                           &abort, &progress);
  EXPECT_EQ(out.size(), 3u);
}

TEST(WatercolorPlacementTest, StrokesAreNoNarrowerThanTheMinimum) {
  const Features f(60, 40, 120, 255, 8000);
  const std::vector<CurveStroke> strokes = Place(f, 1.0f, 7, 1.5f);
  ASSERT_FALSE(strokes.empty());
  for (const CurveStroke& s : strokes) EXPECT_GE(s.width, 2.0);
}

TEST(WatercolorTraceTest, FlatAreasWalkNearlyHorizontally) {
  const Features f(200, 60, 120, 255, 8000);
  Pixel<unsigned char> reference(f.colour.format);
  std::copy(f.colour.PixelAddress(5, 30), f.colour.PixelAddress(5, 30) + 4, reference.components);
  RandomGenerator random(11);
  for (int k = 0; k < 200; ++k) {
    CurveStroke stroke;
    int status = -1;
    TraceWatercolorStroke(status, stroke, f.Images(), 1.0f, Point{20, 30}, 100.0, 0.05f, reference, 0.0f, random);
    ASSERT_EQ(status, 0);
    const PointD a = stroke.points.front(), b = stroke.points.back();
    ASSERT_GT(b.x - a.x, 50.0);
    EXPECT_LE(std::fabs((b.y - a.y) / (b.x - a.x)), 0.1 + 1e-6) << k;
  }
}

// A flat area's orientation field is the photo's grain: faint, it leaves the
// washes level; only an edge strong enough to be one turns them.
TEST(WatercolorPlacementTest, OnlyAnEdgeTurnsTheWashes) {
  const struct {
    float strength;
    bool turned;
  } rows[] = {{0.0f, false}, {0.015f, false}, {0.06f, true}, {0.6f, true}};
  for (const auto& r : rows) {
    Features f(80, 60, 120, 255, 8000);
    // Across vertical edges: a stroke that follows it runs straight down.
    f.strength.Fill(r.strength, f.rect);
    f.ax.Fill(1.0f, f.rect);
    int walked = 0;
    for (const CurveStroke& s : Place(f, 1.0f)) {
      const PointD a = s.points.front(), b = s.points.back();
      // Ends held to the picture's border bend the chord.
      const auto inside = [](PointD p) { return p.x > 1.0 && p.x < 79.0 && p.y > 1.0 && p.y < 59.0; };
      if (!inside(a) || !inside(b)) continue;
      const double along = r.turned ? std::fabs(b.y - a.y) : std::fabs(b.x - a.x);
      const double across = r.turned ? std::fabs(b.x - a.x) : std::fabs(b.y - a.y);
      if (along < 3.0) continue;
      ++walked;
      EXPECT_LE(across, 0.1 * along + 1e-6) << r.strength;
    }
    EXPECT_GT(walked, 20) << r.strength;
  }
}

// A stroke stopped by a feature on one side still reaches the other way, so
// no stretch of paper stays bare behind a feature in the strokes' direction.
TEST(WatercolorTraceTest, AStrokeWalksBothWaysFromItsSeed) {
  Features f(100, 20, 120, 255, 8000);
  for (int y = 0; y < 20; ++y)
    for (int x = 60; x < 100; ++x)
      for (int c = 0; c < 3; ++c) f.colour.PixelAddress(x, y)[c] = 20;
  Pixel<unsigned char> reference(f.colour.format);
  std::copy(f.colour.PixelAddress(50, 10), f.colour.PixelAddress(50, 10) + 4, reference.components);
  RandomGenerator random(3);
  CurveStroke stroke;
  int status = -1;
  // Width 8, length 32: four samples 4 apart each way; the dark area stops
  // it after x 58; both ends grow by half the width.
  TraceWatercolorStroke(status, stroke, f.Images(), 8.0f, Point{50, 10}, 32.0, 0.05f, reference, 0.0f, random);
  ASSERT_EQ(status, 0);
  double least = 1e9, most = -1e9;
  for (const PointD& p : stroke.points) least = std::min(least, p.x), most = std::max(most, p.x);
  EXPECT_NEAR(least, 50.0 - 16.0 - 4.0, 1.0);
  EXPECT_NEAR(most, 58.0 + 4.0, 1.0);
}

TEST(WatercolorPlacementTest, DropRateAtCoverageZeroFollowsTheCurve) {
  // Luminance 0.8: dropped with probability (f(0.8) - 0.5) / 0.5 = 0.4545.
  const Features all(80, 80, 120, 255, 8000);
  const Features bright(80, 80, 120, 255, (unsigned short)std::lround(0.8 * 32768.0));
  int64_t kept = 0, total = 0;
  for (int seed = 1; seed <= 8; ++seed) {
    total += int64_t(Place(all, 1.0f, seed).size());
    kept += int64_t(Place(bright, 0.0f, seed).size());
  }
  ASSERT_GT(total, 1000);
  EXPECT_NEAR(1.0 - double(kept) / double(total), 0.4545, 0.04);
}

TEST(WatercolorTraceTest, AColourStepEndsTheWalk) {
  // The left half grey 120, the right half 120 + step: a stroke from x = 5
  // walks right (half its length, the other half is stopped at the border)
  // while the step is within 12.
  for (const int step : {12, 13}) {
    Features f(40, 20, 120, 255, 8000);
    for (int y = 0; y < 20; ++y)
      for (int x = 8; x < 40; ++x)
        for (int c = 0; c < 3; ++c) f.colour.PixelAddress(x, y)[c] = (unsigned char)(120 + step);
    Pixel<unsigned char> reference(f.colour.format);
    std::copy(f.colour.PixelAddress(5, 10), f.colour.PixelAddress(5, 10) + 4, reference.components);
    RandomGenerator random(3);
    CurveStroke stroke;
    int status = -1;
    // Width 1: every sample is examined.
    TraceWatercolorStroke(status, stroke, f.Images(), 1.0f, Point{5, 10}, 20.0, 0.05f, reference, 0.0f, random);
    ASSERT_EQ(status, 0);
    double reach = 0.0;
    for (const PointD& p : stroke.points) reach = std::max(reach, p.x);
    if (step == 12)
      EXPECT_GT(reach, 14.0);
    else
      EXPECT_LT(reach, 9.0);
  }
}

// A wide stroke tests every sample on its way: one that starts left of a
// colour step stops before it instead of jumping across to a far sample
// that happens to match again.
TEST(WatercolorTraceTest, AWideStrokeStopsAtTheFirstColourStep) {
  Features f(80, 40, 120, 255, 8000);
  for (int y = 0; y < 40; ++y)
    for (int x = 20; x < 24; ++x)
      for (int c = 0; c < 3; ++c) f.colour.PixelAddress(x, y)[c] = 20;
  Pixel<unsigned char> reference(f.colour.format);
  std::copy(f.colour.PixelAddress(10, 20), f.colour.PixelAddress(10, 20) + 4, reference.components);
  RandomGenerator random(3);
  CurveStroke stroke;
  int status = -1;
  // Width 8, length 30: a test at the stride alone would look only at x = 10 +
  // 7 x 3.75.
  TraceWatercolorStroke(status, stroke, f.Images(), 8.0f, Point{10, 20}, 30.0, 0.05f, reference, 0.0f, random);
  ASSERT_EQ(status, 0);
  double reach = 0.0;
  for (const PointD& p : stroke.points) reach = std::max(reach, p.x);
  // At most the last sample before the step, plus the half-size extension.
  EXPECT_LT(reach, 20.0 + 4.0 + 0.5);
}

// A stroke running beside a dark shape is halved when a side at the seed
// lies across its edge, so it does not lay its far side over the shape; a
// soft change keeps the width. A halved stroke is a smaller brush and walks
// half the length, or laid twice along the edge it reads as a drawn line.
TEST(WatercolorTraceTest, AStrokeBesideADarkShapeNarrows) {
  const struct {
    int darkFrom;  // first row of the shape below the seed's row 20; 0: none
    double width;
    unsigned char grey;
    double walk;  // how far the walk runs each way: half the length, halved with the width
  } rows[] = {{0, 8.0, 30, 15.0}, {25, 8.0, 30, 15.0}, {23, 4.0, 30, 7.5}, {23, 8.0, 160, 15.0}};
  for (const auto& r : rows) {
    Features f(80, 40, 200, 255, 8000);
    if (r.darkFrom > 0)
      for (int y = r.darkFrom; y < 40; ++y)
        for (int x = 0; x < 80; ++x)
          for (int c = 0; c < 3; ++c) f.colour.PixelAddress(x, y)[c] = r.grey;
    Pixel<unsigned char> reference(f.colour.format);
    std::copy(f.colour.PixelAddress(10, 20), f.colour.PixelAddress(10, 20) + 4, reference.components);
    RandomGenerator random(3);
    CurveStroke stroke;
    int status = -1;
    TraceWatercolorStroke(status, stroke, f.Images(), 8.0f, Point{10, 20}, 30.0, 0.05f, reference, 0.0f, random);
    ASSERT_EQ(status, 0);
    EXPECT_DOUBLE_EQ(stroke.width, r.width) << r.darkFrom;
    // The ends grow by half the narrowed width only.
    double reach = 0.0;
    for (const PointD& p : stroke.points) reach = std::max(reach, p.x);
    EXPECT_GE(reach, 10.0 + r.walk) << r.darkFrom;
    EXPECT_LT(reach, 10.0 + r.walk + 0.5 * r.width + 0.5) << r.darkFrom;
  }
}

// Strokes seeded among dense edge lines (an eye) are smaller than those of
// the flat area around them, down to half the size; a lone contour keeps
// the full size.
TEST(WatercolorPlacementTest, DenseDetailMakesSmallerStrokes) {
  Features f(120, 60, 150, 255, 8000);
  for (int y = 20; y < 40; ++y)
    for (int x = 20; x < 40; x += 3) f.detail.At(x, y) = 200;
  for (int y = 0; y < 60; ++y) f.detail.At(90, y) = 200;
  const std::vector<CurveStroke> strokes = Place(f, 1.0f, 7, 12.0f);
  // Without colour changes a stroke walks as far each way from its seed.
  double busyLeast = 1e9, busyMost = 0.0, lone = 1e9, flat = 1e9;
  int counted[3] = {0, 0, 0};
  for (const CurveStroke& s : strokes) {
    const double x = 0.5 * (s.points.front().x + s.points.back().x);
    const double y = 0.5 * (s.points.front().y + s.points.back().y);
    if (x > 25 && x < 35 && y > 25 && y < 35) {
      busyLeast = std::min(busyLeast, s.width);
      busyMost = std::max(busyMost, s.width);
      ++counted[0];
    }
    if (x > 86 && x < 94) lone = std::min(lone, s.width), ++counted[1];
    if (x > 55 && x < 70) flat = std::min(flat, s.width), ++counted[2];
  }
  for (const int n : counted) ASSERT_GT(n, 0);
  EXPECT_DOUBLE_EQ(flat, 12.0);
  EXPECT_DOUBLE_EQ(lone, 12.0);
  EXPECT_GE(busyLeast, 12.0 * kDetailSmallest - 1e-6);
  EXPECT_LE(busyMost, 6.0);
}

}  // namespace

namespace {

// Two strokes alike in width, points and colour.
bool SameStroke(const CurveStroke& a, const CurveStroke& b) {
  if (a.width != b.width || a.points.size() != b.points.size()) return false;
  for (size_t k = 0; k < a.points.size(); ++k)
    if (a.points[k].x != b.points[k].x || a.points[k].y != b.points[k].y) return false;
  return std::equal(a.color.components, a.color.components + 4, b.color.components);
}

}  // namespace

// A wash halved beside a dark shape covers half the paper a full one does:
// it is laid twice, as a stroke narrowed over detail is, or a ring of bare
// paper is left about the shape.
TEST(WatercolorPlacementTest, AWashHalvedBesideADarkShapeIsLaidTwice) {
  Features f(80, 40, 200, 255, 8000);
  for (int y = 23; y < 40; ++y)
    for (int x = 0; x < 80; ++x)
      for (int c = 0; c < 3; ++c) f.colour.PixelAddress(x, y)[c] = 30;
  const std::vector<CurveStroke> strokes = Place(f, 1.0f, 7, 8.0f);
  int halved = 0, laidTwice = 0;
  for (size_t i = 0; i < strokes.size(); ++i) {
    if (strokes[i].width != 4.0) continue;
    ++halved;
    laidTwice += (i > 0 && SameStroke(strokes[i - 1], strokes[i])) || (i + 1 < strokes.size() &&
                                                                         SameStroke(strokes[i], strokes[i + 1]));
  }
  ASSERT_GT(halved, 0);
  EXPECT_EQ(laidTwice, halved);
}

// An edge stroke narrowed where the blur lost a feature moves toward the
// unblurred colour there, never past it: its own colour was taken off the
// edge, so adding the loss measured at the feature ran into black.
TEST(WatercolorEdgeNarrowingTest, TheColourMovesTowardTheFeatureNotPastIt) {
  const struct {
    unsigned char feature;  // the unblurred colour at (10, 10); the blurred one is 200
    double width;           // from 10
    unsigned char colour;   // from the stroke's 120
  } rows[] = {{40, 5.0, 40}, {170, 10.0 * 20.0 / 30.0, 153}, {190, 10.0, 120}};
  for (const auto& r : rows) {
    const Features f(40, 20, 200, 255, 8000);
    Image<unsigned char> sharp(f.colour.format, f.rect);
    sharp.CopyFrom(f.colour);
    for (int c = 0; c < 3; ++c) sharp.PixelAddress(10, 10)[c] = r.feature;
    CurveStroke stroke;
    stroke.width = 10.0;
    stroke.points = {{10.2, 10.4}, {16.0, 10.0}, {23.0, 10.0}, {30.0, 10.0}};
    stroke.color = Pixel<unsigned char>(f.colour.format);
    stroke.color.data[0] = stroke.color.data[1] = stroke.color.data[2] = 120;
    stroke.color.data[3] = 255;
    std::vector<CurveStroke> strokes{stroke};
    NarrowWatercolorEdgeStrokes(strokes, f.colour, sharp, 2.0f);
    EXPECT_NEAR(strokes[0].width, r.width, 1e-5) << int(r.feature);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(int(strokes[0].color.data[c]), int(r.colour)) << int(r.feature);
    EXPECT_EQ(int(strokes[0].color.data[3]), 255);
  }
}

// The narrow strokes' colour: a lone dark pixel keeps a quarter of its
// darkness, its side neighbours an eighth, the corners a sixteenth; the
// inside of a larger dark patch keeps all of it.
TEST(WatercolorDetailColourTest, OnePixelDoesNotColourAStroke) {
  const struct {
    int size;  // side of the dark square at (5, 5)
    int x, y;
    int expected;
  } rows[] = {{1, 5, 5, 191}, {1, 6, 5, 223}, {1, 6, 6, 239}, {1, 8, 8, 255}, {3, 6, 6, 0}, {3, 7, 6, 64}};
  for (const auto& r : rows) {
    Features f(16, 16, 255, 255, 8000);
    for (int y = 5; y < 5 + r.size; ++y)
      for (int x = 5; x < 5 + r.size; ++x)
        for (int c = 0; c < 3; ++c) f.colour.PixelAddress(x, y)[c] = 0;
    const Image<unsigned char> out = WatercolorDetailColour(f.colour);
    ASSERT_EQ(out.GetRect(), f.rect);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(int(out.PixelAddress(r.x, r.y)[c]), r.expected) << r.size << " " << r.x;
    EXPECT_EQ(int(out.PixelAddress(r.x, r.y)[3]), 255);
  }
}

namespace {

// A flat colour image of 200 and its unblurred twin with dark shapes drawn
// in (8-bit grey levels, alpha full).
struct MarkPicture {
  explicit MarkPicture(int w = 60, int h = 40) : f(w, h, 200, 255, 8000), sharp(f.colour.format, f.rect) {
    sharp.CopyFrom(f.colour);
  }
  void Dark(Image<unsigned char>& image, int left, int top, int right, int bottom, unsigned char level) {
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x)
        for (int c = 0; c < 3; ++c) image.PixelAddress(x, y)[c] = level;
  }
  Features f;
  Image<unsigned char> sharp;
};

}  // namespace

// Marks go where the blur took a small dark feature away, at its darkest
// point in the cell (side 6, reach 4); a broad dark shape's rim and a light
// speck get none.
TEST(WatercolorMarkSeedsTest, OnlySmallDarkFeaturesTheBlurLostGetMarks) {
  const struct {
    const char* what;
    Rect shape;                   // drawn into the unblurred twin at level
    unsigned char level;
    Rect blurred;                 // drawn into the colour image at blurredLevel
    unsigned char blurredLevel;
    std::vector<Point> expected;
  } rows[] = {
      // An iris: its first darkest pixel in row order, in the cell it lies in.
      {"dot", Rect(13, 14, 16, 17), 40, Rect(), 0, {{13, 14}}},
      // Exactly the depth below the skin beside it, and one level short.
      {"faint", Rect(13, 14, 16, 17), 200 - kMarkDepth, Rect(), 0, {{13, 14}}},
      {"fainter", Rect(13, 14, 16, 17), 200 - kMarkDepth + 1, Rect(), 0, {}},
      // Deep enough, but the blur kept it: one level short of the loss.
      {"kept", Rect(13, 14, 16, 17), 40, Rect(13, 14, 16, 17), 40 + kMarkLoss - 1, {}},
      {"nearly kept", Rect(13, 14, 16, 17), 40, Rect(13, 14, 16, 17), 40 + kMarkLoss, {{13, 14}}},
      // A lash line: one mark per cell along it.
      {"line", Rect(0, 20, 60, 21), 40, Rect(), 0, {{0, 20}, {6, 20}, {12, 20}, {18, 20}, {24, 20}, {30, 20},
                                                    {36, 20}, {42, 20}, {48, 20}, {54, 20}}},
      // A dark head: the blur left its inside dark, its rim is dark on one
      // side only.
      {"shape", Rect(30, 0, 60, 40), 40, Rect(33, 0, 60, 40), 40, {}},
      {"light", Rect(13, 14, 16, 17), 255, Rect(), 0, {}},
  };
  for (const auto& r : rows) {
    MarkPicture m;
    m.Dark(m.sharp, r.shape.left, r.shape.top, r.shape.right, r.shape.bottom, r.level);
    m.Dark(m.f.colour, r.blurred.left, r.blurred.top, r.blurred.right, r.blurred.bottom, r.blurredLevel);
    EXPECT_EQ(WatercolorMarkSeeds(m.f.colour, m.sharp, 6, 4), r.expected) << r.what;
  }
}

// Within the spread the darkest of a feature's points outshines those more
// than the depth lighter (an iris the corners of its lids), so an eye gets
// one accent, not a ring of them; points alike (a line) all stay, and
// without a spread every cell keeps its own.
TEST(WatercolorMarkSeedsTest, AnIrisOutshinesTheLighterPointsAboutIt) {
  const struct {
    const char* what;
    unsigned char corner;  // the level of a lid's corner beside the iris
    int cornerX;
    int spread;
    std::vector<Point> expected;
  } rows[] = {
      {"ring", 200 - kMarkDepth - 10, 19, 12, {{13, 14}}},
      {"no spread", 200 - kMarkDepth - 10, 19, 0, {{13, 14}, {19, 14}}},
      {"beyond the spread", 200 - kMarkDepth - 10, 31, 12, {{13, 14}, {31, 14}}},
      // Exactly the depth lighter than the iris: alike, both stay.
      {"alike", 40 + kMarkDepth, 19, 12, {{13, 14}, {19, 14}}},
      {"one level lighter", 40 + kMarkDepth + 1, 19, 12, {{13, 14}}},
  };
  for (const auto& r : rows) {
    MarkPicture m;
    m.Dark(m.sharp, 13, 14, 16, 17, 40);
    m.Dark(m.sharp, r.cornerX, 14, r.cornerX + 2, 16, r.corner);
    EXPECT_EQ(WatercolorMarkSeeds(m.f.colour, m.sharp, 6, 4, r.spread), r.expected) << r.what;
  }
  MarkPicture line;
  line.Dark(line.sharp, 0, 20, 60, 21, 40);
  EXPECT_EQ(WatercolorMarkSeeds(line.f.colour, line.sharp, 6, 4, 12).size(), 10u);
}

// Where the blur lost detail over much of the spread's square (hair: a dark
// gap every few pixels) the gaps get no marks; a lone iris, a lash line and
// the same gaps without a spread keep theirs.
TEST(WatercolorMarkSeedsTest, ATextureGetsNoMarks) {
  const struct {
    const char* what;
    int step;    // of the 2 x 2 dark gaps drawn across the sharp twin; 0: none
    bool iris;   // a 3 x 3 iris at (13, 14)
    bool line;   // a lash line along row 20
    int spread;
    size_t expected;
  } rows[] = {
      // Gaps every 3 pixels cover 4 / 9 of the picture: all texture.
      {"gaps", 3, false, false, 12, 0u},
      // Without a spread, the 55 of the 70 cells whose darkest gap has light
      // paper at the reach on both sides along some direction.
      {"gaps without a spread", 3, false, false, 0, 55u},
      // Every 6 pixels: 4 / 36 of it, below the share, one mark per cell.
      {"sparse gaps", 6, false, false, 12, 70u},
      {"iris", 0, true, false, 12, 1u},
      {"line", 0, false, true, 12, 10u},
  };
  for (const auto& r : rows) {
    MarkPicture m;
    if (r.step > 0)
      for (int y = 0; y + 2 <= 40; y += r.step)
        for (int x = 0; x + 2 <= 60; x += r.step) m.Dark(m.sharp, x, y, x + 2, y + 2, 40);
    if (r.iris) m.Dark(m.sharp, 13, 14, 16, 17, 40);
    if (r.line) m.Dark(m.sharp, 0, 20, 60, 21, 40);
    EXPECT_EQ(WatercolorMarkSeeds(m.f.colour, m.sharp, 6, 4, r.spread).size(), r.expected) << r.what;
  }
  EXPECT_GT(4.0 / 9.0, kMarkTextureShare);
  EXPECT_LT(4.0 / 36.0, kMarkTextureShare);
}

// Up to the share of the picture a brush narrows as the shared range says;
// a wider one from less lost detail and, over a dark feature, further.
TEST(WatercolorLostDetailRangeTest, ABigBrushNarrowsSoonerAndFurther) {
  const struct {
    double size;
    Rect work;
    bool darker;
    double from, smallest;
  } rows[] = {
      {6.0, Rect(0, 0, 400, 400), true, 20.0, 0.5},     // 0.015 x 400 = 6: the share itself
      {3.0, Rect(0, 0, 400, 400), true, 20.0, 0.5},     // smaller brushes keep the range
      {12.0, Rect(0, 0, 400, 400), true, 10.0, 0.25},   // twice the share's brush: half
      {12.0, Rect(0, 0, 400, 400), false, 10.0, 0.5},   // a light feature stops at half
      {9.0, Rect(10, 10, 410, 210), true, 10.0, 0.25},  // mean side 300: a brush of 4.5
      {0.0, Rect(0, 0, 400, 400), true, 20.0, 0.5},
      {12.0, Rect(0, 0, 0, 0), true, 20.0, 0.5},
  };
  for (const auto& r : rows) {
    const LostDetailRange range = WatercolorLostDetailRange(r.size, r.work, r.darker);
    EXPECT_NEAR(range.from, r.from, 1e-9) << r.size << " " << r.darker;
    EXPECT_NEAR(range.smallest, r.smallest, 1e-9) << r.size << " " << r.darker;
  }
}

// A big brush over small features the blur dimmed by 20 (the shared range
// leaves them full width): over the dark one a quarter wide, in its
// unblurred colour; over the light one half wide; the flat skin full width.
TEST(WatercolorPlacementTest, ABigBrushNarrowsOverFeaturesItsBlurDimmed) {
  // Mean side 200: the share's brush is 3, a quarter of 12.
  Features f(200, 200, 150, 255, 8000);
  Image<unsigned char> sharp(f.colour.format, f.rect);
  sharp.CopyFrom(f.colour);
  const struct {
    int x;
    unsigned char level;
    double width;
  } patches[] = {{40, 130, 3.0}, {140, 170, 6.0}};
  for (const auto& patch : patches)
    for (int y = 90; y < 110; ++y)
      for (int x = patch.x; x < patch.x + 20; ++x)
        for (int c = 0; c < 3; ++c) sharp.PixelAddress(x, y)[c] = patch.level;
  std::vector<CurveStroke> out;
  NullProgressSink progress;
  DummyAbortTester abort;
  GenerateWatercolorStrokes<unsigned char>(out, 12.0f, 2.0f, f.Images(), f.Settings(), 1.0f, 0.3, 0.05f, 1.5f, 0.0f,
                                           &abort, &progress, &sharp);
  int counted[3] = {0, 0, 0};
  for (const CurveStroke& s : out) {
    const double x = 0.5 * (s.points.front().x + s.points.back().x);
    const double y = 0.5 * (s.points.front().y + s.points.back().y);
    if (y < 95 || y > 105) continue;
    for (int i = 0; i < 2; ++i) {
      if (x < patches[i].x + 5 || x > patches[i].x + 15) continue;
      EXPECT_DOUBLE_EQ(s.width, patches[i].width) << x << "," << y;
      EXPECT_EQ(int(s.color.data[0]), int(patches[i].level)) << x << "," << y;
      ++counted[i];
    }
    if (x > 90 && x < 110) {
      EXPECT_DOUBLE_EQ(s.width, 12.0) << x << "," << y;
      ++counted[2];
    }
  }
  for (const int n : counted) EXPECT_GT(n, 0);
}

// The marks come after every wash, in the feature's unblurred colour, a
// share of the brush wide (or halved beside the feature's rim) and laid
// kMarkLayers times; without the unblurred twin there are none.
TEST(WatercolorPlacementTest, MarksOfALostDotComeLast) {
  // A brush of the share of the picture (kWashNarrowingShare), whose washes
  // over the dot narrow to half: wider than the marks.
  MarkPicture m(800, 800);
  // All in the cell from (24, 18).
  m.Dark(m.sharp, 25, 19, 28, 22, 40);
  std::vector<CurveStroke> out;
  NullProgressSink progress;
  DummyAbortTester abort;
  const float size = 12.0f;
  GenerateWatercolorStrokes<unsigned char>(out, size, 2.0f, m.f.Images(), m.f.Settings(), 1.0f, 0.3, 0.05f, 1.5f,
                                           0.0f, &abort, &progress, &m.sharp);
  const std::vector<CurveStroke> plain = Place(m.f, 1.0f, 7, size);
  const double markWidth = double(kMarkShare * size) + 1e-6;
  size_t marks = 0;
  while (marks < out.size() && out[out.size() - 1 - marks].width <= markWidth) ++marks;
  ASSERT_GT(marks, 0u);
  ASSERT_LT(marks, out.size());
  EXPECT_EQ(marks, size_t(kMarkLayers));
  for (size_t i = out.size() - marks; i < out.size(); ++i) {
    EXPECT_EQ(int(out[i].color.data[0]), 40) << i;
    const PointD a = out[i].points.front(), b = out[i].points.back();
    EXPECT_NEAR(0.5 * (a.x + b.x), 26.0, 4.0) << i;
    EXPECT_NEAR(0.5 * (a.y + b.y), 20.0, 4.0) << i;
  }
  for (const CurveStroke& s : plain) EXPECT_GT(s.width, markWidth);
}

namespace {

bool SameStrokes(const std::vector<CurveStroke>& a, const std::vector<CurveStroke>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].width != b[i].width || a[i].points.size() != b[i].points.size() ||
        std::memcmp(a[i].color.data, b[i].color.data, 4) != 0)
      return false;
    for (size_t k = 0; k < a[i].points.size(); ++k)
      if (a[i].points[k].x != b[i].points[k].x || a[i].points[k].y != b[i].points[k].y) return false;
  }
  return true;
}

// FNV-1a over every stroke's width, points and colour bytes.
uint32_t StrokesHash(const std::vector<CurveStroke>& strokes) {
  uint32_t hash = 2166136261u;
  const auto add = [&](const void* p, size_t n) {
    for (size_t i = 0; i < n; ++i) hash = (hash ^ static_cast<const unsigned char*>(p)[i]) * 16777619u;
  };
  for (const CurveStroke& s : strokes) {
    add(&s.width, sizeof s.width);
    for (const PointD& p : s.points) {
      add(&p.x, sizeof p.x);
      add(&p.y, sizeof p.y);
    }
    add(s.color.data, 4);
  }
  return hash;
}
constexpr uint32_t kOneWalkStrokesHash = 246070866u;

}  // namespace

// Thousands of washes and marks are traced in bands on the pool, and the
// marks' seeds searched in bands of cells over a table summed in strips of
// columns: every stream keeps the seeds' order, so a pool of one and a pool
// of eight give the same list.
TEST(WatercolorPlacementTest, StrokesTracedInBandsMatchThoseOfOneThread) {
  Features f(700, 120, 200, 255, 8000);
  Image<unsigned char> sharp(f.colour.format, f.rect);
  sharp.CopyFrom(f.colour);
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 700; ++x) {
      unsigned char* c = f.colour.PixelAddress(x, y);
      c[0] = (unsigned char)(60 + (x * 7 + y * 3) % 150);
      c[1] = (unsigned char)(80 + (x / 5) % 120);
      std::copy(c, c + 4, sharp.PixelAddress(x, y));
      // Dark specks the blur lost, a few pixels wide, every 23 pixels.
      if (x % 23 < 3 && y % 17 < 3)
        for (int k = 0; k < 3; ++k) sharp.PixelAddress(x, y)[k] = 20;
    }
  const auto place = [&](int threads) {
    QThreadPool& pool = *QThreadPool::globalInstance();
    const int saved = pool.maxThreadCount();
    pool.setMaxThreadCount(threads);
    std::vector<CurveStroke> out;
    NullProgressSink progress;
    DummyAbortTester abort;
    GenerateWatercolorStrokes<unsigned char>(out, 6.0f, 2.0f, f.Images(), f.Settings(), 0.6f, 0.3, 0.05f, 1.5f,
                                             0.5f, &abort, &progress, &sharp);
    const std::vector<Point> seeds = WatercolorMarkSeeds(f.colour, sharp, 4, 3, 6);
    pool.setMaxThreadCount(saved);
    return std::make_pair(out, seeds);
  };
  const auto alone = place(1);
  const auto shared = place(8);
  EXPECT_GT(alone.first.size(), size_t(4000));
  EXPECT_GT(alone.second.size(), size_t(50));
  EXPECT_TRUE(SameStrokes(alone.first, shared.first));
  EXPECT_EQ(alone.second, shared.second);
  // What one walk through the seeds, drawing every stream as it went, gave.
  EXPECT_EQ(StrokesHash(alone.first), kOneWalkStrokesHash);
}
