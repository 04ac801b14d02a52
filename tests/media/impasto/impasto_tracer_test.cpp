/*
 * Checks how impasto strokes are traced, using small synthetic feature images whose outcome can be
 * worked out by hand. TracerFields owns the images and lends them to the tracer as raw pointers,
 * so a test paints them first, then traces, and keeps the object alive meanwhile. TraceRun drives
 * the whole pass from seeds to a list of strokes, while TraceOne follows a single stroke from a
 * chosen pixel. The expected figures rest on a stroke of n steps holding 3n + 1 control points.
 */
#include "media/impasto/impasto_tracer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "paint/toolkit/poisson_seeds.h"
#include "params/four_char_code.h"

namespace {

using namespace Code;

// Feature images over a working rectangle: one colour, a flat orientation
// field (strokes then run along +x) and no detail, unless a test paints them.
struct TracerFields {
  explicit TracerFields(const Rect& r, bool alpha = false)
      : source(std::make_shared<Image<unsigned char>>(PixelFormat(kColorModelRGB, 3, alpha, 0, 1), r)),
        luminance(r),
        detail(r),
        strength(r),
        orientationX(r),
        orientationY(r) {
    Pixel<unsigned char> grey(source->format);
    grey.Fill(100);
    source->FillRect(grey, r);
    luminance.Fill(12000, r);
    detail.Fill(0, r);
    strength.Fill(0.0f, r);
    orientationX.Fill(0.0f, r);
    orientationY.Fill(0.0f, r);
  }

  // The result points into this object, so it must not outlive it; paint done after the call still
  // shows through.
  FillStrokeFields Fields() const {
    return FillStrokeFields{source.get(), &strength, nullptr, &detail, &luminance, &orientationX, &orientationY};
  }

  // Colour channels of the pixels with x >= from.
  void PaintFrom(int from, int value) {
    // Only colour changes here: alpha, luminance and orientation keep their values, so a painted
    // edge can stop a stroke by colour but cannot turn it.
    const Rect& r = source->GetRect();
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = from; x < r.right; ++x)
        for (int c = 0; c < 3; ++c) source->PixelAddress(x, y)[c] = static_cast<unsigned char>(value);
  }

  std::shared_ptr<Image<unsigned char>> source;
  SingleChannelImage<unsigned short> luminance;
  SingleChannelImage<unsigned char> detail;
  SingleChannelImage<float> strength;
  SingleChannelImage<float> orientationX;
  SingleChannelImage<float> orientationY;
};

struct TraceRun {
  explicit TraceRun(int seed = 9) {
    params.insert(RndS, seed);
    // Assigned after the insert, so that the settings carry the seed in their parameters as well
    // as in their own field.
    settings.parameters = params;
    settings.seed = seed;
  }
  std::vector<CurveStroke> Trace(const TracerFields& f, float size, float coverage = 0.5f, float curvature = 0.2f,
                                 float lengthFactor = 0.6f) {
    // A new context and list for each call leave nothing over from an earlier trace, which the
    // repeatability test needs.
    RenderContext<unsigned char> context;
    std::vector<CurveStroke> out;
    NullProgressSink silent;
    TraceImpastoStrokes<unsigned char>(out, size, context, f.Fields(), settings, coverage, curvature, 1.0f,
                                       lengthFactor, 0.2f, silent);
    return out;
  }
  ParameterMap params;
  StrokeSettings settings;
};

// Traces at a fixed stroke size of 6. The generator is built anew from seedValue, so equal
// arguments repeat the same stroke.
CurveStroke TraceOne(const TracerFields& f, Point seed, float curvature, float length, int seedValue = 3) {
  RandomGenerator random(seedValue);
  CurveStroke stroke;
  Pixel<unsigned char> color(f.source->format);
  // The stroke takes the source colour under its seed, so the colour distance starts at zero and
  // grows only where the test painted something else.
  for (int c = 0; c < f.source->format.totalChannels; ++c) color[c] = f.source->PixelAddress(seed.x, seed.y)[c];
  TraceImpastoStroke(f.Fields(), 6.0f, seed, color, curvature, length, random, stroke);
  return stroke;
}

double Distance(PointD a, PointD b) { return std::hypot(a.x - b.x, a.y - b.y); }

TEST(ImpastoTracerTest, CurvatureReadsTheStrokeCurvatureSlider) {
  struct Case {
    QVariant value;
    float expected;
  };
  // The slider gives 0.008 per unit after clamping to 0..100: 25 gives 0.2, and 1000000 counts as
  // 100 and gives 0.8. The invalid QVariant stands for a parameter that is absent.
  const Case cases[] = {{0, 0.0f}, {25, 0.2f}, {100, 0.8f}, {1000000, 0.8f}, {-5, 0.0f}, {QVariant(), 0.0f}};
  for (const Case& c : cases) {
    StrokeSettings settings;
    if (c.value.isValid()) settings.parameters.insert(PTsc, c.value);
    EXPECT_FLOAT_EQ(settings.ImpastoCurvature(), c.expected) << c.value.toString().toStdString();
  }
}

TEST(ImpastoTracerTest, EveryPaintedSeedMakesOneStroke) {
  const Rect r(0, 0, 60, 40);
  TracerFields f(r, true);
  // The left half is transparent.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 30; ++x) f.source->PixelAddress(x, y)[3] = 0;
  TraceRun run;
  const float size = 4.0f, coverage = 0.5f;
  const auto strokes = run.Trace(f, size, coverage);

  std::vector<PointD> seeds;
  DummyAbortTester never;
  NullProgressSink silent;
  // Repeats the tracer's own seeding so that the counts can be compared: spacing 1.25 x 4 = 5
  // pixels, and 9 is the default seed of TraceRun. Changing either side alone breaks the match.
  GenerateTiledPoissonSeeds<unsigned char>(seeds, r, (1.0 + 0.5 * 0.5) * size, 9, &never, &silent);
  size_t painted = 0;
  // Truncation gives the pixel under the seed; columns 0 to 29 have alpha 0 and must yield no
  // stroke.
  for (const PointD& s : seeds) painted += int(s.x) >= 30 ? 1 : 0;
  ASSERT_GT(painted, 10u);
  EXPECT_EQ(strokes.size(), painted);
  for (const CurveStroke& s : strokes) {
    EXPECT_EQ(s.width, 4.0);
    // Four control points are the least a stroke has, those of a single step.
    EXPECT_GE(s.points.size(), 4u);
    EXPECT_EQ(s.color.format.totalChannels, 4);
  }
}

TEST(ImpastoTracerTest, AStrokeStoppedAtOnceIsStraightAndCentred) {
  const Rect r(0, 0, 40, 30);
  TracerFields f(r);
  // The seed at x = 20 keeps 100 and its right neighbour has 164, a difference of 64, one more
  // than the tracer accepts.
  f.PaintFrom(21, 100 + 64);
  const CurveStroke stopped = TraceOne(f, Point{20, 15}, 0.2f, 6.0f);
  ASSERT_EQ(stopped.points.size(), 4u);
  const PointD first = stopped.points.front(), last = stopped.points.back();
  EXPECT_NEAR((first.x + last.x) / 2.0, 20.0, 1e-9);
  EXPECT_NEAR((first.y + last.y) / 2.0, 15.0, 1e-9);
  // Along the flat field's (1, 0), lengthened at both ends by 0.01 x step x 4.
  EXPECT_NEAR(first.y, 15.0, 1e-9);
  // The step is 3 pixels, so each end gains 0.01 x 3 x 4 = 0.12 and the size of 6 becomes 6.24.
  EXPECT_NEAR(Distance(first, last), 6.0 + 2 * 0.12, 1e-9);

  // A first step out of the picture.
  TracerFields plain(r);
  // The colour is uniform, so only the border can stop this one: 38 + 3 = 41 lies past the right
  // edge at 40.
  const CurveStroke out = TraceOne(plain, Point{38, 15}, 0.2f, 6.0f);
  ASSERT_EQ(out.points.size(), 4u);
  for (const PointD& p : out.points) EXPECT_NEAR(p.y, 15.0, 1e-9);
}

TEST(ImpastoTracerTest, AColourDistanceOfExactly63GoesOn) {
  const Rect r(0, 0, 40, 30);
  struct Case {
    int step;
    bool continues;
  };
  for (const Case c : {Case{63, true}, Case{64, false}}) {
    TracerFields f(r);
    f.PaintFrom(21, 100 + c.step);
    const CurveStroke stroke = TraceOne(f, Point{20, 15}, 0.2f, 6.0f);
    // A traced stroke starts at its seed; a stopped one half its size before.
    EXPECT_EQ(Distance(stroke.points.front(), PointD{20.0, 15.0}) < 1.0, c.continues) << c.step;
  }
}

TEST(ImpastoTracerTest, CurvatureZeroTurnsOnlyAtTheStart) {
  const Rect r(0, 0, 80, 60);
  TracerFields f(r);
  // A field that turns with x.
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80; ++x) {
      // Unit vectors turning by 0.08 radians per pixel, or about 0.5 over one stroke size of 6.
      f.orientationX.At(x, y) = std::cos(0.08f * float(x));
      f.orientationY.At(x, y) = std::sin(0.08f * float(x));
    }
  // Largest distance of a control point from the chord between the ends: the cross product divided
  // by the chord's length. The ends must differ, or the division is by zero.
  auto bend = [](const CurveStroke& s) {
    double most = 0.0;
    const PointD a = s.points.front(), b = s.points.back();
    for (const PointD& p : s.points)
      most = std::max(most, std::fabs((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) / Distance(a, b));
    return most;
  };
  double straight = 0.0, curved = 0.0;
  for (int i = 0; i < 12; ++i) {
    const Point seed{20 + 3 * i, 30};
    // Both calls share a generator seed, so only the curvature differs. The maximum proves that
    // every straight stroke is straight, but for the curved ones only that some stroke bends.
    straight = std::max(straight, bend(TraceOne(f, seed, 0.0f, 18.0f, i + 1)));
    curved = std::max(curved, bend(TraceOne(f, seed, 0.8f, 18.0f, i + 1)));
  }
  EXPECT_LT(straight, 1e-6);
  EXPECT_GT(curved, 0.05);
}

TEST(ImpastoTracerTest, DetailShortensStrokesToOneSize) {
  const Rect r(0, 0, 120, 90);
  // Length factor 0.6 (PTma 50): 2.2 sizes in 3 steps, or 1 size in 2 near detail.
  struct Case {
    unsigned char detail;
    size_t controlPoints;
  };
  // Three steps make 3 x 3 + 1 = 10 points and two make 7. A detail of 1, the smallest nonzero
  // value, is already enough to shorten.
  for (const Case c : {Case{0, 10}, Case{1, 7}}) {
    TracerFields f(r);
    f.detail.Fill(c.detail, r);
    TraceRun run;
    const auto strokes = run.Trace(f, 5.0f);
    ASSERT_FALSE(strokes.empty());
    size_t full = 0;
    for (const CurveStroke& s : strokes) {
      EXPECT_LE(s.points.size(), c.controlPoints);
      full += s.points.size() == c.controlPoints ? 1 : 0;
    }
    // Strokes near the border end early, so only three quarters of them have to reach full length.
    EXPECT_GT(full, strokes.size() * 3 / 4) << int(c.detail);
  }
}

TEST(ImpastoTracerTest, SmallSourcesGiveNothingAndEqualInputsEqualStrokes) {
  TraceRun run;
  EXPECT_TRUE(run.Trace(TracerFields(Rect(0, 0, 2, 2)), 1.0f).empty());
  // This rectangle is 35 pixels wide but 2 high: one short side is enough to give nothing, and 3 x
  // 3 is the smallest square that works here.
  EXPECT_TRUE(run.Trace(TracerFields(Rect(5, 5, 40, 7)), 1.0f).empty());
  EXPECT_FALSE(run.Trace(TracerFields(Rect(0, 0, 3, 3)), 1.0f).empty());

  TracerFields f(Rect(0, 0, 50, 40));
  f.PaintFrom(25, 200);
  const auto a = run.Trace(f, 4.0f), b = run.Trace(f, 4.0f);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    ASSERT_EQ(a[i].points.size(), b[i].points.size());
    for (size_t k = 0; k < a[i].points.size(); ++k) {
      // Compared exactly, without tolerance: the same seed and fields must repeat every random
      // draw and every rounding.
      EXPECT_EQ(a[i].points[k].x, b[i].points[k].x);
      EXPECT_EQ(a[i].points[k].y, b[i].points[k].y);
    }
    EXPECT_EQ(std::memcmp(a[i].color.components, b[i].color.components, 3), 0);
  }
}

}  // namespace
