// The pencil's marks: outline strokes from the edge map, hatching traced
// across the steering field, shading dabs and the outline shuffle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "media/sketch/sketch_edge_strokes.h"
#include "media/sketch/sketch_hatching.h"
#include "paint/toolkit/poisson_seeds.h"

namespace {

// Flat feature images over one rectangle: a grey tone with alpha, the
// luminance, the gradient and its smoothed copy.
struct Features {
  explicit Features(const Rect& r, unsigned short grey = 16384, float gradientValue = 0.0f)
      : tone(PixelFormat(kColorModelGray, 1, true, 0, 1), r), luminance(r), gradient(r), smoothed(r), edgeMap(r) {
    Pixel<unsigned char> p(tone.format);
    p.data[0] = (unsigned char)(grey * 255 / 32768);
    p.data[1] = 255;
    tone.FillRect(p, r);
    luminance.Fill(grey, r);
    gradient.Fill(gradientValue, r);
    smoothed.Fill(gradientValue, r);
    edgeMap.Fill(0, r);
  }
  SketchFeatureImages Images() const { return SketchFeatureImages{&tone, &gradient, &smoothed, &luminance}; }

  Image<unsigned char> tone;
  SingleChannelImage<unsigned short> luminance;
  SingleChannelImage<float> gradient;
  SingleChannelImage<float> smoothed;
  SingleChannelImage<unsigned char> edgeMap;
};

std::vector<CurveStroke> Outlines(const Features& f, float width) {
  SingleEdgeStrokes<unsigned char> edges(f.edgeMap, f.luminance, f.tone, 1.0);
  std::vector<CurveStroke> out;
  DummyAbortTester abort;
  NullProgressSink silent;
  edges.GenerateStrokes(out, width, &abort, &silent, 3.0f, 2);
  return out;
}

TEST(SketchOutlinesTest, EdgeMapsWithoutChainsGiveNoStrokes) {
  Features f(Rect(0, 0, 30, 20));
  EXPECT_TRUE(Outlines(f, 4.0f).empty());
  f.edgeMap.At(10, 10) = 255;  // one pixel: a chain of one point
  EXPECT_TRUE(Outlines(f, 4.0f).empty());
}

TEST(SketchOutlinesTest, ChainsBecomeBlackStrokesAtLeastThreeWide) {
  Features f(Rect(0, 0, 60, 30));
  for (int x = 3; x < 57; ++x) f.edgeMap.At(x, 12) = 200;
  for (int y = 3; y < 27; ++y) f.edgeMap.At(40, y) = 200;
  for (const float width : {1.0f, 4.0f, 9.0f}) {
    const std::vector<CurveStroke> strokes = Outlines(f, width);
    ASSERT_FALSE(strokes.empty()) << width;
    for (const CurveStroke& s : strokes) {
      EXPECT_GE(s.width, 3.0) << width;
      EXPECT_EQ(s.color.format.colorModel, kColorModelGray);
      ASSERT_TRUE(s.color.format.hasAlpha);
      EXPECT_EQ(s.color.data[0], 0);
      EXPECT_EQ((s.points.size() - 1) % 3, 0u);
    }
  }
}

TEST(SketchOutlinesTest, AnOutlineIsAsDarkAsTheStepAcrossIt) {
  // Rows above the edge at one luminance, the edge row and those below at
  // another; the alpha is sqrt(step / 0.3) of full, the step read two pixels
  // either side of a stroke three wide.
  const struct {
    unsigned short above, below;
    int alpha;
  } cases[] = {
      {16384, 16384, 0},    // no step, no line
      {29491, 25559, 161},  // 0.90 over 0.78: sqrt(0.12 / 0.3) = 0.632
      {29491, 19661, 255},  // 0.90 over 0.60: a full step between light tones
      {32768, 0, 255},      // white over black
      {0, 32768, 255},      // and the other way
  };
  for (const auto& c : cases) {
    Features f(Rect(0, 0, 60, 30));
    f.luminance.Fill(c.above, Rect(0, 0, 60, 12));
    f.luminance.Fill(c.below, Rect(0, 12, 60, 30));
    for (int x = 3; x < 57; ++x) f.edgeMap.At(x, 12) = 200;
    const std::vector<CurveStroke> strokes = Outlines(f, 1.0f);
    ASSERT_EQ(strokes.size(), 1u) << c.above << " " << c.below;
    EXPECT_EQ(*strokes[0].color.Alpha(), c.alpha) << c.above << " " << c.below;
  }
}

TEST(SketchOutlinesTest, ShortOutlinesAreLighter) {
  // A full step under every stroke; 0.4 of full for one Bezier segment,
  // rising by 0.15 a segment to all of it from five on.
  const struct {
    int segments;
    int alpha;
  } cases[] = {{1, 102}, {2, 140}, {4, 217}, {5, 255}, {8, 255}};
  Features f(Rect(0, 0, 60, 30));
  f.luminance.Fill(32768, Rect(0, 0, 60, 12));
  f.luminance.Fill(0, Rect(0, 12, 60, 30));
  SingleEdgeStrokes<unsigned char> edges(f.edgeMap, f.luminance, f.tone, 1.0);
  for (const auto& c : cases) {
    CurveStroke stroke;
    stroke.width = 3.0;
    for (int i = 0; i <= 3 * c.segments; ++i) stroke.points.push_back(PointD{5.0 + 2.0 * i, 12.0});
    edges.ColorStroke(stroke);
    EXPECT_EQ(*stroke.color.Alpha(), c.alpha) << c.segments;
  }
}

TEST(SketchOutlinesTest, ShortChainsDrawThinnerLines) {
  Features f(Rect(0, 0, 60, 30));
  SingleEdgeStrokes<unsigned char> edges(f.edgeMap, f.luminance, f.tone, 1.0);
  std::vector<CurveStroke> out;
  int status = -1;
  // One segment much shorter than the width: half the nominal width.
  edges.TraceStroke(status, out, 20.0f, {PointD{20.0, 10.0}, PointD{21.0, 10.0}});
  EXPECT_EQ(status, 0);
  ASSERT_EQ(out.size(), 1u);
  ASSERT_EQ(out[0].points.size(), 4u);
  const double nominal = (0.5 + 0.5 * 4.0 / 25.0) * 20.0;
  EXPECT_DOUBLE_EQ(out[0].width, 0.5 * nominal);
  // A longer one keeps its nominal width.
  edges.TraceStroke(status, out, 4.0f, {PointD{5.0, 10.0}, PointD{30.0, 10.0}});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_DOUBLE_EQ(out[1].width, std::max(2.0, (0.5 + 0.5 * double(out[1].points.size()) / 25.0) * 4.0));
}

int SeedCount(const Rect& area, double spacing, int seed) {
  std::vector<PointD> seeds;
  DummyAbortTester abort;
  NullProgressSink silent;
  return GenerateTiledPoissonSeeds<unsigned char>(seeds, area, spacing, seed, &abort, &silent);
}

TEST(SketchHatchingTest, FullCoverageTracesEverySeedDarkerThanTheLimitEvenWhereFlat) {
  const Rect r(0, 0, 80, 60);
  const float width = 3.0f, k = 0.0f;
  const int seeds = SeedCount(r.Inflated(3), std::max(0.5, 0.6 * 3.0), 11);
  ASSERT_GT(seeds, 100);
  const struct {
    unsigned short grey;
    double gradientLimit;  // 0.03 - 0.03 coverage
    bool all;
  } cases[] = {{16384, 0.0, true}, {31000, 0.0, false}, {16384, 0.03, false}};
  for (const auto& c : cases) {
    Features f(r, c.grey);
    std::vector<CurveStroke> out;
    DummyAbortTester abort;
    NullProgressSink silent;
    GenerateHatchStrokes(out, width, f.Images(), 11, 0.9f, c.gradientLimit, PointD{0.0, 1.0}, k, 3.0f, 1.2f, &abort,
                         &silent);
    EXPECT_EQ(int(out.size()), c.all ? seeds : 0) << c.grey << " " << c.gradientLimit;
    for (const CurveStroke& s : out) EXPECT_GE(s.width, 3.0);
  }
}

TEST(SketchHatchingTest, ALuminanceJumpOnTheFirstStepMakesNoStroke) {
  const Rect r(0, 0, 40, 20);
  Features f(r, 0);
  // Bright to the left of x = 10; the stroke steps left across (0, 1).
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 10; ++x) f.luminance.At(x, y) = 32768;
  RandomGenerator random(3);
  CurveStroke stroke;
  EXPECT_EQ(TraceHatchStroke(stroke, f.tone, f.luminance, f.smoothed, 3.0f, 10.4f, 8.0f, 0.3f, PointD{0.0, 1.0},
                             1.2f, random),
            -1);
  Features flat(r, 0);
  EXPECT_EQ(TraceHatchStroke(stroke, flat.tone, flat.luminance, flat.smoothed, 3.0f, 10.4f, 8.0f, 0.3f,
                             PointD{0.0, 1.0}, 1.2f, random),
            0);
  EXPECT_EQ(stroke.width, 3.0);
}

TEST(SketchHatchingTest, AFlatSteeringFieldFallsBackToTheXAxis) {
  // Above the straight threshold everywhere, with no gradient: the start
  // direction is (1, 0), so the first step goes down; later steps fall back
  // to (1, 0) and keep their heading.
  Features f(Rect(0, 0, 40, 40), 8000, 0.5f);
  RandomGenerator random(3);
  CurveStroke stroke;
  ASSERT_EQ(TraceHatchStroke(stroke, f.tone, f.luminance, f.smoothed, 2.0f, 10.0f, 10.0f, 0.3f, PointD{0.0, 1.0},
                             1.2f, random),
            0);
  ASSERT_EQ(stroke.points.size(), 10u);  // 4 points: 3 segments
  EXPECT_DOUBLE_EQ(stroke.points[3].x, 10.0);
  EXPECT_DOUBLE_EQ(stroke.points[3].y, 12.0);
  EXPECT_DOUBLE_EQ(stroke.points[6].x, 12.0);
  EXPECT_DOUBLE_EQ(stroke.points[6].y, 12.0);
  EXPECT_DOUBLE_EQ(stroke.points[9].y, 12.0);
  EXPECT_EQ(HatchStraightThreshold(0.0f), 0.3f);
  EXPECT_NEAR(HatchStraightThreshold(1.0f), 0.01f, 1e-6);
}

std::vector<BrushDab> Dabs(const Features& f, float k = 0.0f, double toneLimit = 1.0) {
  std::vector<BrushDab> out;
  DummyAbortTester abort;
  NullProgressSink silent;
  GenerateShadingDabs(out, 3.0f, f.Images(), 21, 1.0f, toneLimit, 3.0f, 1.2f, PointD{0.0, 1.0}, k, &abort, &silent);
  return out;
}

TEST(SketchDabsTest, DabsSurviveWithTheDarknessOfTheirSpot) {
  const Rect r(0, 0, 120, 100);
  const int seeds = SeedCount(r, 0.4 * 3.0, 21);
  ASSERT_GT(seeds, 1000);
  const struct {
    unsigned short grey;
    double toneLimit;
    double share;
  } cases[] = {{0, 1.0, 1.0}, {8192, 1.0, 0.75}, {24576, 1.0, 0.25}, {8192, 0.2, 0.0}};
  for (const auto& c : cases) {
    const std::vector<BrushDab> dabs = Dabs(Features(r, c.grey), 0.0f, c.toneLimit);
    EXPECT_NEAR(double(dabs.size()) / seeds, c.share, 0.04) << c.grey;
  }
  // Transparent spots take no dabs.
  Features clear(r, 0);
  Pixel<unsigned char> none(clear.tone.format);
  clear.tone.FillRect(none, r);
  EXPECT_TRUE(Dabs(clear).empty());
}

TEST(SketchDabsTest, DabsFollowTheContoursInsideAndTheJitteredDirectionAtTheBorder) {
  const Rect r(0, 0, 60, 50);
  Features f(r, 0, 1.0f);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 60; ++x) f.luminance.At(x, y) = (unsigned short)(x * 400);
  const Rect inner = r.Inflated(-1);
  int border = 0, interior = 0;
  for (const BrushDab& d : Dabs(f)) {
    const Point p{int(std::floor(d.x + 0.5)), int(std::floor(d.y + 0.5))};
    EXPECT_EQ(d.width, 3.0f);
    if (inner.Contains(p)) {
      ++interior;
      EXPECT_EQ(d.dx, 0.0f) << d.x << " " << d.y;  // across the x ramp
      EXPECT_GT(d.dy, 0.0f);
    } else {
      ++border;
      EXPECT_GT(std::fabs(d.dx), std::fabs(d.dy)) << d.x << " " << d.y;  // across (0, 1), jittered
    }
    const float length = std::hypot(d.dx, d.dy);
    EXPECT_GE(length, 0.5f * 3.6f * 0.999f);
    EXPECT_LE(length, 1.5f * 3.6f * 1.001f);
  }
  EXPECT_GT(border, 10);
  EXPECT_GT(interior, 100);
}

// Marks per column band across a picture whose luminance (or smoothed
// gradient) climbs along x, as shares of the inner band with the most (the
// outer two also take the seeds clamped in from outside).
std::vector<double> BandShares(const std::vector<double>& xs, int width, int bands) {
  std::vector<double> counts(size_t(bands), 0.0);
  for (const double x : xs) {
    const int b = int(std::floor(x)) * bands / width;
    if (b >= 0 && b < bands) counts[size_t(b)] += 1.0;
  }
  const double most = *std::max_element(counts.begin() + 1, counts.end() - 1);
  for (double& c : counts) c = most > 0.0 ? c / most : 0.0;
  return counts;
}

TEST(SketchMarksTest, ASmoothGradientGetsNoHardEdgeWhereTheMarksStop) {
  // Luminance rising by 0.01 every 4 columns (or the smoothed gradient by
  // 0.001); 0.025 of luminance per band. A hard limit would drop a band's
  // share from full (or half for the dabs, whose share follows the darkness)
  // to none; the fade thins them by about a quarter per band.
  const int width = 320, height = 240, bands = 32;
  const Rect r(0, 0, width, height);
  enum Kind { kHatching, kCrossHatching, kDabs, kFlatHatching };
  const struct {
    Kind kind;
    double limit;      // tone limit, or the gradient limit of the flat case
    double maxDrop;    // of the band with the most
  } cases[] = {
      {kHatching, 0.595, 0.4},
      {kCrossHatching, 0.595, 0.4},
      {kDabs, 0.595, 0.35},
      {kFlatHatching, 0.04, 0.4},
  };
  for (const auto& c : cases) {
    Features f(r, 0, c.kind == kFlatHatching ? 0.0f : 1.0f);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        if (c.kind == kFlatHatching)
          f.smoothed.At(x, y) = float(x / 4) * 0.001f;
        else
          f.luminance.At(x, y) = (unsigned short)((0.2 + 0.01 * (x / 4)) * 32768.0);
      }
    DummyAbortTester abort;
    NullProgressSink silent;
    std::vector<double> xs;
    if (c.kind == kDabs) {
      std::vector<BrushDab> out;
      GenerateShadingDabs(out, 3.0f, f.Images(), 5, 1.0f, c.limit, 3.0f, 1.2f, PointD{0.0, 1.0}, 0.0f, &abort,
                          &silent);
      for (const BrushDab& d : out) xs.push_back(double(d.x));
    } else {
      std::vector<CurveStroke> out;
      if (c.kind == kCrossHatching)
        GenerateCrossHatchStrokes(out, 2.0f, f.Images(), 5, 0.5f, float(c.limit), PointD{0.0, 1.0}, 0.0f, 2.0f,
                                  1.2f, &abort, &silent);
      else if (c.kind == kHatching)
        GenerateHatchStrokes(out, 2.0f, f.Images(), 5, float(c.limit), 0.0, PointD{0.0, 1.0}, 0.0f, 2.0f, 1.2f,
                             &abort, &silent);
      else
        GenerateHatchStrokes(out, 2.0f, f.Images(), 5, 1.0f, c.limit, PointD{0.0, 1.0}, 0.0f, 2.0f, 1.2f, &abort,
                             &silent);
      for (const CurveStroke& s : out) xs.push_back(s.points.front().x);
    }
    const std::vector<double> shares = BandShares(xs, width, bands);
    // Dark (or structured) bands are marked, light (or flat) ones bare.
    const bool rising = c.kind == kFlatHatching;
    EXPECT_GT(shares[rising ? bands - 2 : 1], 0.6) << c.kind;
    EXPECT_EQ(shares[rising ? 0 : bands - 1], 0.0) << c.kind;
    for (int b = 1; b < bands; ++b) {
      const double drop = rising ? shares[size_t(b)] - shares[size_t(b - 1)] : shares[size_t(b - 1)] - shares[size_t(b)];
      EXPECT_LE(drop, c.maxDrop) << c.kind << " band " << b;
    }
  }
}

TEST(SketchMarksTest, EqualInputsGiveEqualMarks) {
  Features f(Rect(0, 0, 50, 40), 12000, 0.2f);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 50; ++x) f.smoothed.At(x, y) = f.gradient.At(x, y) = float((x * y) % 7) * 0.1f;
  std::vector<CurveStroke> a, b;
  DummyAbortTester abort;
  NullProgressSink silent;
  GenerateCrossHatchStrokes(a, 3.0f, f.Images(), 4, 0.5f, 0.7f, PointD{1.0, 0.0}, 0.3f, 3.0f, 1.2f, &abort, &silent);
  GenerateCrossHatchStrokes(b, 3.0f, f.Images(), 4, 0.5f, 0.7f, PointD{1.0, 0.0}, 0.3f, 3.0f, 1.2f, &abort, &silent);
  ASSERT_FALSE(a.empty());
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    ASSERT_EQ(a[i].points.size(), b[i].points.size());
    for (size_t j = 0; j < a[i].points.size(); ++j) ASSERT_EQ(a[i].points[j].x, b[i].points[j].x);
  }
}

TEST(SketchMarksTest, TheOutlineShuffleIsPinnedForAKnownSeed) {
  std::vector<CurveStroke> strokes(6);
  for (size_t i = 0; i < strokes.size(); ++i) strokes[i].width = double(i);
  ShuffleCurveStrokes(strokes.begin(), strokes.end(), 12345);
  std::vector<int> order;
  for (const CurveStroke& s : strokes) order.push_back(int(s.width));
  EXPECT_EQ(order, (std::vector<int>{1, 4, 2, 3, 5, 0}));
  std::vector<CurveStroke> none;
  ShuffleCurveStrokes(none.begin(), none.end(), 1);
}

}  // namespace
