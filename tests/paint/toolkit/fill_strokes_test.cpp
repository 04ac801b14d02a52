#include "paint/toolkit/fill_strokes.h"

#include <gtest/gtest.h>

#include <QThreadPool>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "image/random_generator.h"
#include "image/sample_picture.h"
#include "paint/toolkit/color_variation.h"
#include "paint/toolkit/pixel_values.h"
#include "paint/toolkit/poisson_seeds.h"

namespace {

// Hand-made fields over one rectangle: a uniform colour, constant strength
// and orientation; cases overwrite single pixels.
struct Fields {
  Image<unsigned char> source;
  SingleChannelImage<float> strength, fx, fy;
  SingleChannelImage<unsigned char> area;
  FillStrokeFields fields;

  Fields(const Rect& r, const unsigned char (&rgba)[4], float s, float x, float y)
      : source(PixelFormat::RGBA(), r), strength(r), fx(r), fy(r), area(r) {
    FillRect(r, rgba);
    strength.Fill(s, r);
    fx.Fill(x, r);
    fy.Fill(y, r);
    area.Fill(0, r);
    fields = FillStrokeFields{&source, &strength, nullptr, &area, nullptr, &fx, &fy};
  }
  void FillRect(const Rect& r, const unsigned char (&rgba)[4]) {
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) std::copy(rgba, rgba + 4, source.PixelAddress(x, y));
  }
};

const unsigned char kBlue[4] = {100, 150, 200, 255};
// Small features the blur took away.
const unsigned char kDark[4] = {20, 30, 40, 255};
const unsigned char kLight[4] = {250, 250, 245, 255};

// The fields' colour source with a small feature the blur took away painted
// back in: what the strokes read as the sharp picture.
std::unique_ptr<Image<unsigned char>> SharpTwin(const Fields& f, const Rect& feature, const unsigned char* rgba) {
  auto sharp = std::make_unique<Image<unsigned char>>(f.source.format, f.source.GetRect());
  sharp->CopyFrom(f.source);
  for (int y = feature.top; y < feature.bottom; ++y)
    for (int x = feature.left; x < feature.right; ++x) std::copy(rgba, rgba + 4, sharp->PixelAddress(x, y));
  return sharp;
}

BrushDab Dab(float x, float y, float width) {
  BrushDab dab;
  dab.x = x;
  dab.y = y;
  dab.width = width;
  dab.color = Pixel<unsigned char>(PixelFormat::RGBA());
  std::copy(kBlue, kBlue + 4, dab.color.components);
  return dab;
}

std::vector<BrushDab> FillStrokes(const FillStrokeFields& fields, float size, double density, float minWidth,
                                  int seed = 17, double lengthFactor = 1.0) {
  DummyAbortTester noAbort;
  NullProgressSink sink;
  std::vector<BrushDab> out;
  GenerateFillStrokes<unsigned char>(out, size, fields, seed, density, minWidth, lengthFactor, 0.2f, &noAbort, &sink);
  return out;
}

bool SameDabs(const std::vector<BrushDab>& a, const std::vector<BrushDab>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const float fa[5] = {a[i].x, a[i].y, a[i].width, a[i].dx, a[i].dy};
    const float fb[5] = {b[i].x, b[i].y, b[i].width, b[i].dx, b[i].dy};
    if (std::memcmp(fa, fb, sizeof fa) != 0) return false;
    if (std::memcmp(a[i].color.components, b[i].color.components, sizeof a[i].color.components) != 0) return false;
  }
  return true;
}

TEST(FillStrokesTest, TraceFollowsTheFieldsAndTheColour) {
  struct Case {
    const char* name;
    float x, y, width, length;
    float strength, fx, fy;
    int edgeRow;             // rows above it take edgeColor (-1: none)
    unsigned char edgeColor[4];
    float wantX, wantY, wantWidth, wantDx, wantDy;
  };
  const Case cases[] = {
      // Uniform source: every step taken; the vector outgrows the width, so
      // the start moves back one whole step and the vector grows by half one.
      {"uniform long", 20, 20, 8, 10, 0.6f, 1, 0, -1, {}, 20, 22, 4, 0, -11.25f},
      {"uniform short", 20, 20, 8, 3, 0.6f, 1, 0, -1, {}, 20, 20, 4, 0, -3},
      {"zero orientation", 20, 20, 8, 10, 0.6f, 0, 0, -1, {}, 20, 22, 4, 0, -11.25f},
      {"along the edges", 20, 20, 8, 3, 0.6f, 0, 2, -1, {}, 20, 20, 4, 3, 0},
      // Steps of 1 up from row 20; row 14 is the first of the other colour
      // and its step stays in the vector.
      {"colour edge", 20, 20, 16, 8, 0.6f, 1, 0, 15, {126, 176, 226, 255}, 20, 20, 8, 0, -6},
      {"rms 25 is no edge", 20, 20, 16, 8, 0.6f, 1, 0, 15, {125, 175, 225, 255}, 20, 20, 8, 0, -8},
      {"rms above 25", 20, 20, 16, 8, 0.6f, 1, 0, 15, {125, 175, 226, 255}, 20, 20, 8, 0, -6},
      {"alpha is no edge", 20, 20, 16, 8, 0.6f, 1, 0, 15, {100, 150, 200, 9}, 20, 20, 8, 0, -8},
      // The outermost pixels: half the length along the orientation, width kept.
      {"top row", 20, 0, 8, 10, 0.6f, 1, 0, -1, {}, 20, 0, 8, 0, -5},
      {"left column", 0.4f, 20, 8, 10, 0.6f, 1, 0, -1, {}, 0.4f, 20, 8, 0, -5},
      {"bottom row", 20, 39, 8, 10, 0.6f, 0, 0, -1, {}, 20, 39, 8, 0, -5},
      {"right column", 39, 20, 8, 10, 0.6f, 0, 1, -1, {}, 39, 20, 8, 5, 0},
      {"second column is inside", 0.5f, 20, 8, 3, 0.6f, 1, 0, -1, {}, 0.5f, 20, 4, 0, -3},
  };
  for (const Case& c : cases) {
    Fields f(Rect(0, 0, 40, 40), kBlue, c.strength, c.fx, c.fy);
    if (c.edgeRow >= 0) f.FillRect(Rect(0, 0, 40, c.edgeRow), c.edgeColor);
    BrushDab dab = Dab(c.x, c.y, c.width);
    TraceFillStroke(dab, f.fields, c.length);
    EXPECT_EQ(dab.x, c.wantX) << c.name;
    EXPECT_EQ(dab.y, c.wantY) << c.name;
    EXPECT_EQ(dab.width, c.wantWidth) << c.name;
    EXPECT_EQ(dab.dx, c.wantDx) << c.name;
    EXPECT_EQ(dab.dy, c.wantDy) << c.name;
  }
}

// Steps of 1 straight up from row 20, as the "colour edge" case above: a
// trace that stops short leaves out the step onto the other colour, and one
// whose first step meets it keeps a hundredth of a step for its direction.
TEST(FillStrokesTest, ATraceThatStopsShortLeavesTheEdgeStepOut) {
  const unsigned char other[4] = {126, 176, 226, 255};
  const struct {
    int edgeRow;  // rows above it take the other colour
    bool keepEdgeStep;
    float wantDy;
  } cases[] = {
      {15, true, -6}, {15, false, -5}, {20, true, -1}, {20, false, -0.01f}, {0, false, -8},
  };
  for (const auto& c : cases) {
    Fields f(Rect(0, 0, 40, 40), kBlue, 0.6f, 1, 0);
    f.FillRect(Rect(0, 0, 40, c.edgeRow), other);
    BrushDab dab = Dab(20, 20, 16);
    TraceFillStroke(dab, f.fields, 8, FillStrokeReach::kAhead, 1.0f, c.keepEdgeStep);
    EXPECT_EQ(dab.y, 20.0f) << c.edgeRow << " " << c.keepEdgeStep;
    EXPECT_EQ(dab.dx, 0.0f) << c.edgeRow << " " << c.keepEdgeStep;
    EXPECT_FLOAT_EQ(dab.dy, c.wantDy) << c.edgeRow << " " << c.keepEdgeStep;
  }
}

// As "uniform long" above: steps of 2.5 straight up from row 20, and the
// start a whole step back at row 22. A trace that stops short stays at its
// seed when row 22 has the other colour (a light stroke seeded under an
// iris no longer reaches back across it).
TEST(FillStrokesTest, ATraceThatStopsShortDoesNotStepBackOverTheEdge) {
  const unsigned char other[4] = {126, 176, 226, 255};
  const struct {
    int behindFrom;  // rows from here down take the other colour (40: none)
    bool keepEdgeStep;
    float wantY, wantDy;
  } cases[] = {
      {40, false, 22, -11.25f}, {23, false, 22, -11.25f}, {22, false, 20, -10}, {22, true, 22, -11.25f},
  };
  for (const auto& c : cases) {
    Fields f(Rect(0, 0, 40, 40), kBlue, 0.6f, 1, 0);
    f.FillRect(Rect(0, c.behindFrom, 40, 40), other);
    BrushDab dab = Dab(20, 20, 8);
    TraceFillStroke(dab, f.fields, 10, FillStrokeReach::kAhead, 1.0f, c.keepEdgeStep);
    EXPECT_EQ(dab.x, 20.0f) << c.behindFrom << " " << c.keepEdgeStep;
    EXPECT_EQ(dab.y, c.wantY) << c.behindFrom << " " << c.keepEdgeStep;
    EXPECT_EQ(dab.dx, 0.0f) << c.behindFrom << " " << c.keepEdgeStep;
    EXPECT_EQ(dab.dy, c.wantDy) << c.behindFrom << " " << c.keepEdgeStep;
  }
}

TEST(FillStrokesTest, AStrokeAboutItsSeedTracesEachHalfAlone) {
  // Width 4 and length 8 give steps of 2 straight up, two each way; a half
  // keeps the step that meets the other colour.
  const unsigned char other[4] = {126, 176, 226, 255};
  const struct {
    const char* name;
    float y;
    int aheadRows;   // rows above take the other colour (0: none)
    int behindFrom;  // rows from here down take it (40: none)
    float wantY, wantDy;
  } cases[] = {
      {"uniform", 20, 0, 40, 24, -8},
      {"colour change ahead", 20, 19, 40, 24, -6},
      {"colour change behind", 20, 0, 22, 22, -6},
      {"both", 20, 19, 22, 22, -4},
      // The outermost rows keep half the length ahead, as before.
      {"top row", 0, 0, 40, 0, -5},
  };
  for (const auto& c : cases) {
    Fields f(Rect(0, 0, 40, 40), kBlue, 0.6f, 1, 0);
    f.FillRect(Rect(0, 0, 40, c.aheadRows), other);
    f.FillRect(Rect(0, c.behindFrom, 40, 40), other);
    BrushDab dab = Dab(20, c.y, 8);
    TraceFillStroke(dab, f.fields, c.y == 0 ? 10.0f : 8.0f, FillStrokeReach::kAboutSeed);
    EXPECT_EQ(dab.x, 20.0f) << c.name;
    EXPECT_EQ(dab.y, c.wantY) << c.name;
    EXPECT_EQ(dab.dx, 0.0f) << c.name;
    EXPECT_EQ(dab.dy, c.wantDy) << c.name;
  }
}

TEST(FillStrokesTest, StrengthScalesTheWidthWithinLimits) {
  const float cases[][2] = {{0.0f, 1.1f}, {0.2f, 0.9f}, {0.6f, 0.5f}, {1.0f, 0.5f}, {-0.5f, 1.4f}, {-3.0f, 1.4f}};
  for (const auto& c : cases) {
    Fields f(Rect(0, 0, 40, 40), kBlue, c[0], 1, 0);
    BrushDab dab = Dab(20, 20, 8);
    TraceFillStroke(dab, f.fields, 3);
    EXPECT_FLOAT_EQ(dab.width, 8 * c[1]) << c[0];
  }
}

TEST(FillStrokesTest, BorderSeedsReadTheReflectedOrientation) {
  // (-3, 10) reflects to (3, 10), the only pixel pointing across x.
  Fields f(Rect(0, 0, 40, 40), kBlue, 0.6f, 0, 1);
  f.fx.At(3, 10) = 1;
  f.fy.At(3, 10) = 0;
  BrushDab dab = Dab(-3, 10, 8);
  TraceFillStroke(dab, f.fields, 10);
  EXPECT_EQ(dab.dx, 0);
  EXPECT_EQ(dab.dy, -5);
  EXPECT_EQ(dab.width, 8);
}

TEST(FillStrokesTest, SeedsComeAtTheSpacingOfSizeAndDensity) {
  struct Case {
    float size;
    double density;
    double spacing;
    Rect area;
  };
  const Case cases[] = {
      {5.0f, 1.0, 1.0, Rect(0, 0, 60, 40)},
      {5.0f, 0.0, 4.0, Rect(0, 0, 60, 40)},
      {0.3f, 1.0, 0.1, Rect(0, 0, 12, 10)},
  };
  for (const Case& c : cases) {
    // Widened strokes shorter than their width keep their seed as start.
    Fields f(c.area, kBlue, -0.5f, 1, 0);
    std::vector<PointD> seeds;
    DummyAbortTester never;
    NullProgressSink sink;
    GenerateTiledPoissonSeeds<unsigned char>(seeds, c.area.Inflated(int(std::ceil(c.size))), c.spacing, 17, &never,
                                             &sink);
    std::vector<std::pair<float, float>> want, got;
    for (const PointD& p : seeds) want.emplace_back(float(p.x), float(p.y));
    for (const BrushDab& d : FillStrokes(f.fields, c.size, c.density, 0.0f, 17, 0.0)) got.emplace_back(d.x, d.y);
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    EXPECT_TRUE(got == want) << c.size << " " << c.density;
  }
}

TEST(FillStrokesTest, ListEdgeCases) {
  const Rect r(0, 0, 60, 40);
  Fields opaque(r, kBlue, 0.6f, 1, 0);

  // The same inputs give the same list, in both depths.
  const std::vector<BrushDab> first = FillStrokes(opaque.fields, 6.0f, 0.9, 1.0f);
  ASSERT_GT(first.size(), 100u);
  EXPECT_TRUE(SameDabs(first, FillStrokes(opaque.fields, 6.0f, 0.9, 1.0f)));
  EXPECT_FALSE(SameDabs(first, FillStrokes(opaque.fields, 6.0f, 0.9, 1.0f, 18)));
  {
    DummyAbortTester noAbort;
    NullProgressSink sink;
    std::vector<BrushDab> wide;
    GenerateFillStrokes<unsigned short>(wide, 6.0f, opaque.fields, 17, 0.9, 1.0f, 1.0, 0.2f, &noAbort, &sink);
    EXPECT_TRUE(SameDabs(first, wide));
  }

  // Widths never fall below minWidth: halved by the strength, then raised.
  const std::vector<BrushDab> thin = FillStrokes(opaque.fields, 6.0f, 0.9, 3.2f);
  int atMinimum = 0;
  for (const BrushDab& d : thin) {
    ASSERT_GE(d.width, 3.2f);
    atMinimum += d.width == 3.2f;
  }
  EXPECT_GT(atMinimum, 0);

  // A fully transparent source makes nothing.
  const unsigned char clear[4] = {100, 150, 200, 0};
  Fields transparent(r, clear, 0.6f, 1, 0);
  EXPECT_TRUE(FillStrokes(transparent.fields, 6.0f, 0.9, 1.0f).empty());
}

TEST(FillStrokesTest, AbortIsHonouredWithin100Seeds) {
  // The seeds report below 0.4; the first report of the dab loop raises the
  // flag, and the poll 100 seeds later must leave.
  struct Flag : AbortTester, ProgressUpdateSink {
    bool raised = false;
    bool IsAborted() override { return raised; }
    void SetProgress(double f) override { raised = raised || f >= 0.4; }
  } flag;
  Fields opaque(Rect(0, 0, 60, 40), kBlue, 0.6f, 1, 0);
  std::vector<BrushDab> out;
  EXPECT_THROW(GenerateFillStrokes<unsigned char>(out, 6.0f, opaque.fields, 17, 0.9, 1.0f, 1.0, 0.2f, &flag, &flag),
               RenderAbortException);
  EXPECT_EQ(out.size(), 100u);
}

// Fields of the sample picture: grey-level gradients as orientation and
// their magnitude as strength.
struct PictureFields {
  std::shared_ptr<Image<unsigned char>> picture;
  std::unique_ptr<Fields> f;
  explicit PictureFields(int w, int h) : picture(MakeSamplePicture8(w, h)) {
    const Rect r = picture->GetRect();
    f = std::make_unique<Fields>(r, kBlue, 0.0f, 0.0f, 0.0f);
    f->source.CopyFrom(*picture);
    // A transparent corner, where seeds make no dab.
    for (int y = r.top; y < r.top + 40; ++y)
      for (int x = r.left; x < r.left + 60; ++x) f->source.PixelAddress(x, y)[3] = 0;
    auto grey = [&](int x, int y) {
      const Point p = r.ClampPoint(Point{x, y});
      const unsigned char* s = picture->PixelAddress(p.x, p.y);
      return (s[0] + s[1] + s[2]) / 3.0f;
    };
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) {
        const float gx = grey(x + 1, y) - grey(x - 1, y), gy = grey(x, y + 1) - grey(x, y - 1);
        f->fx.At(x, y) = gx;
        f->fy.At(x, y) = gy;
        f->strength.At(x, y) = std::min(1.0f, std::sqrt(gx * gx + gy * gy) / 64.0f);
      }
    }
  }
};

TEST(FillStrokesTest, SamplePictureGivesTheSameBytesOnEveryThread) {
  const PictureFields pf(320, 240);
  auto build = [&](std::vector<PointD>& seeds, std::vector<BrushDab>& dabs) {
    DummyAbortTester never;
    NullProgressSink sink;
    GenerateTiledPoissonSeeds<unsigned short>(seeds, Rect(-5, -5, 325, 245), 1.3, 8, &never, &sink);
    dabs = FillStrokes(pf.f->fields, 5.0f, 0.9, 1.0f, 8);
  };
  std::vector<PointD> seeds;
  std::vector<BrushDab> dabs;
  build(seeds, dabs);
  ASSERT_GT(dabs.size(), 1000u);

  constexpr int kThreads = 8;
  std::vector<std::vector<PointD>> threadSeeds(kThreads);
  std::vector<std::vector<BrushDab>> threadDabs(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) threads.emplace_back([&, i] { build(threadSeeds[i], threadDabs[i]); });
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < kThreads; ++i) {
    ASSERT_EQ(threadSeeds[i].size(), seeds.size());
    EXPECT_EQ(std::memcmp(threadSeeds[i].data(), seeds.data(), seeds.size() * sizeof(PointD)), 0);
    EXPECT_TRUE(SameDabs(threadDabs[i], dabs));
  }
}

// The dabs as one walk makes them, seed after seed: the reference for the
// traces run in bands.
std::vector<BrushDab> OneWalk(const FillStrokeFields& fields, float size, int seed, double density, float minWidth,
                              double lengthFactor, float colorJitter) {
  DummyAbortTester never;
  NullProgressSink sink;
  RandomGenerator jitterRandom(seed);
  size = std::max(minWidth, size);
  const Rect area = fields.areaField->GetRect();
  const double spacing = std::max(0.1, double(size) * ((1.0 - density) * 0.6000000000000001 + 0.2));
  std::vector<PointD> seeds;
  GenerateTiledPoissonSeeds<unsigned char>(seeds, area.Inflated(CeilToInt(size)), spacing, seed, &never, &sink);
  const int count = int(seeds.size());
  RandomGenerator shuffle(seed);
  for (int p = 0; p < count; ++p) std::swap(seeds[p], seeds[shuffle.NextInt(count)]);
  RandomGenerator drawRandom(seed);
  const Image<unsigned char>& source = *fields.colorSource;
  const float lengthScale = float((lengthFactor + 0.5) * size);
  std::vector<BrushDab> out;
  for (int i = 0; i < count; ++i) {
    BrushDab dab;
    dab.x = float(seeds[i].x);
    dab.y = float(seeds[i].y);
    dab.width = size * drawRandom.NextFloat(0.9f, 1.1f);
    const Point pixel = area.ClampPoint(Point{int(std::floor(double(dab.x) + 0.5)), int(std::floor(double(dab.y) + 0.5))});
    dab.color = Pixel<unsigned char>(source.format);
    const unsigned char* sample = source.PixelAddress(pixel.x, pixel.y);
    std::copy(sample, sample + source.format.totalChannels, dab.color.components);
    if (source.format.hasAlpha && *dab.color.Alpha() == 0) continue;
    TraceFillStroke(dab, fields, drawRandom.NextFloat(0.8f, 1.2f) * lengthScale);
    JitterColor(dab.color, colorJitter, jitterRandom);
    dab.width = std::max(minWidth, dab.width);
    out.push_back(dab);
  }
  return out;
}

TEST(FillStrokesTest, TracesInBandsGiveTheDabsOfOneWalkOnAnyPool) {
  const struct {
    int width, height;
    float size;
    double density;
    float jitter;
  } cases[] = {{320, 240, 5.0f, 0.9, 0.2f}, {901, 517, 3.0f, 0.5, 0.6f}, {64, 48, 6.0f, 0.5, 0.0f}};
  const int saved = QThreadPool::globalInstance()->maxThreadCount();
  for (const auto& c : cases) {
    const PictureFields pf(c.width, c.height);
    const std::vector<BrushDab> reference = OneWalk(pf.f->fields, c.size, 8, c.density, 1.0f, 1.0, c.jitter);
    ASSERT_FALSE(reference.empty());
    for (const int threads : {1, 8}) {
      QThreadPool::globalInstance()->setMaxThreadCount(threads);
      DummyAbortTester never;
      NullProgressSink sink;
      std::vector<BrushDab> dabs;
      GenerateFillStrokes<unsigned char>(dabs, c.size, pf.f->fields, 8, c.density, 1.0f, 1.0, c.jitter, &never, &sink);
      EXPECT_TRUE(SameDabs(dabs, reference)) << c.width << " x " << c.height << ", " << threads << " threads";
    }
  }
  QThreadPool::globalInstance()->setMaxThreadCount(saved);
}

// Narrowed lists too, in every way of laying them: the narrowing and the
// dabs it adds are worked out in bands, and join in seed order.
TEST(FillStrokesTest, NarrowedStrokesAreTheSameOnAnyPool) {
  const PictureFields pf(640, 400);
  // A twin with thin dark lines the colour source lacks, so strokes narrow.
  Image<unsigned char> sharp(pf.f->source.format, pf.f->source.GetRect());
  sharp.CopyFrom(pf.f->source);
  const Rect r = sharp.GetRect();
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; x += 23) std::fill_n(sharp.PixelAddress(x, y), 3, 0);
  const struct {
    FillStrokeReach reach;
    DetailTrace trace;
    float detailSeedsBelow;
  } cases[] = {{FillStrokeReach::kAhead, DetailTrace::kBlurred, 0.0f},
               {FillStrokeReach::kAhead, DetailTrace::kSharp, 0.0f},
               {FillStrokeReach::kAboutSeed, DetailTrace::kBlurred, 0.0f},
               {FillStrokeReach::kAboutSeed, DetailTrace::kSharp, 0.0f},
               {FillStrokeReach::kAhead, DetailTrace::kSharp, 0.7f}};
  const int saved = QThreadPool::globalInstance()->maxThreadCount();
  for (const auto& c : cases) {
    std::vector<BrushDab> lists[2];
    size_t broad[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
      QThreadPool::globalInstance()->setMaxThreadCount(k == 0 ? 1 : 8);
      DummyAbortTester never;
      NullProgressSink sink;
      broad[k] = GenerateFillStrokes<unsigned char>(lists[k], 6.0f, pf.f->fields, 8, 0.9, 1.0f, 1.0, 0.4f, &never,
                                                    &sink, &sharp, c.reach, JitterColorInFamily, c.trace,
                                                    c.detailSeedsBelow);
    }
    const int way = int(c.reach) * 2 + int(c.trace) + (c.detailSeedsBelow > 0.0f ? 4 : 0);
    ASSERT_GT(lists[0].size(), 8192u) << way;
    EXPECT_LT(broad[0], lists[0].size()) << way;
    EXPECT_EQ(broad[0], broad[1]) << way;
    EXPECT_TRUE(SameDabs(lists[0], lists[1])) << way;
  }
  QThreadPool::globalInstance()->setMaxThreadCount(saved);
}

// Over a small feature the blur took away (the sharp twin is dark where the
// colour source is flat) the strokes are half as wide, take the feature's
// colour, are laid twice to fill the brush's width and come after the broad
// ones, which keep their order.
TEST(FillStrokesTest, StrokesNarrowOverAFeatureTheBlurTookAway) {
  const Rect r(0, 0, 80, 60);
  const Rect feature(30, 20, 40, 30);
  Fields f(r, kBlue, 0.1f, 1.0f, 0.0f);
  const auto sharp = SharpTwin(f, feature, kDark);
  const float size = 16.0f;
  DummyAbortTester never;
  NullProgressSink sink;
  std::vector<BrushDab> plain, narrowed;
  const size_t plainFirst =
      GenerateFillStrokes<unsigned char>(plain, size, f.fields, 17, 0.9, 1.0f, 1.0, 0.0f, &never, &sink);
  EXPECT_EQ(plainFirst, plain.size());
  const size_t laidFirst =
      GenerateFillStrokes<unsigned char>(narrowed, size, f.fields, 17, 0.9, 1.0f, 1.0, 0.0f, &never, &sink,
                                         sharp.get());
  // The broad dabs: the plain ones in their order, less those over the
  // feature.
  size_t broad = 0, skipped = 0;
  for (const BrushDab& d : plain) {
    if (broad < narrowed.size() && SameDabs({d}, {narrowed[broad]}))
      ++broad;
    else
      ++skipped;
  }
  ASSERT_GT(skipped, 0u);
  EXPECT_EQ(laidFirst, broad);
  // The distance to the twin is about 124, so the narrowest: half of 0.9..1.1
  // the size, the dark colour whole, two layers of each.
  ASSERT_EQ(narrowed.size() - broad, 2 * skipped);
  for (size_t i = broad; i < narrowed.size(); ++i) {
    EXPECT_GE(narrowed[i].width, 0.45f * size * 0.999f) << i;
    EXPECT_LE(narrowed[i].width, 0.55f * size * 1.001f) << i;
    EXPECT_EQ(std::memcmp(narrowed[i].color.components, kDark, 4), 0) << i;
  }
  for (size_t i = 0; i < broad; ++i) EXPECT_GE(narrowed[i].width, 0.9f * size * 0.999f) << i;
}

// A narrowed stroke that took a small light feature's colour: traced in the
// blurred source it runs its whole length across the flat colour about the
// feature, a streak of the feature's colour; traced in the sharp twin it
// ends within a step of the feature.
TEST(FillStrokesTest, ANarrowedStrokeTracedInTheTwinEndsWithItsFeature) {
  const Rect r(0, 0, 80, 60);
  const Rect feature(30, 20, 40, 30);
  Fields f(r, kBlue, 0.1f, 1.0f, 0.0f);
  const auto sharp = SharpTwin(f, feature, kLight);
  const float size = 16.0f;
  // Strokes 1.5 x 16 x 0.8..1.2 long; a step is about 3 pixels.
  const Rect near = feature.Inflated(6);
  const struct {
    DetailTrace trace;
    bool endsNear;
  } cases[] = {{DetailTrace::kBlurred, false}, {DetailTrace::kSharp, true}, {DetailTrace::kSharpWithin, true}};
  for (const auto& c : cases) {
    DummyAbortTester never;
    NullProgressSink sink;
    std::vector<BrushDab> dabs;
    const size_t broad =
        GenerateFillStrokes<unsigned char>(dabs, size, f.fields, 17, 0.9, 1.0f, 1.0, 0.0f, &never, &sink, sharp.get(),
                                           FillStrokeReach::kAhead, JitterColor, c.trace);
    ASSERT_LT(broad, dabs.size());
    for (size_t i = broad; i < dabs.size(); ++i) {
      const BrushDab& d = dabs[i];
      const Point end{int(std::floor(d.x + d.dx)), int(std::floor(d.y + d.dy))};
      EXPECT_EQ(near.Contains(end), c.endsNear) << i << " " << end.x << "," << end.y;
    }
  }
}

// Laid over the full strokes of their seeds, the narrowed strokes take a
// small feature's colour when it is darker than its mean over half their
// width, the mean when that is darker: a pupil keeps its dark, a catchlight
// smaller than the stroke does not paint it light.
TEST(FillStrokesTest, NarrowedStrokesLieOverTheFullOnesInTheDarkerColour) {
  const Rect r(0, 0, 80, 60);
  const struct {
    Rect feature;
    const unsigned char* colour;
    bool keepsColour;
  } cases[] = {
      {Rect(30, 20, 40, 30), kDark, true},
      {Rect(30, 20, 34, 24), kDark, true},
      {Rect(30, 20, 34, 24), kLight, false},
  };
  const float size = 16.0f;
  for (const auto& c : cases) {
    Fields f(r, kBlue, 0.1f, 1.0f, 0.0f);
    const auto sharp = SharpTwin(f, c.feature, c.colour);
    DummyAbortTester never;
    NullProgressSink sink;
    std::vector<BrushDab> plain, dabs;
    GenerateFillStrokes<unsigned char>(plain, size, f.fields, 17, 0.9, 1.0f, 1.0, 0.0f, &never, &sink);
    const size_t broad =
        GenerateFillStrokes<unsigned char>(dabs, size, f.fields, 17, 0.9, 1.0f, 1.0, 0.0f, &never, &sink, sharp.get(),
                                           FillStrokeReach::kAhead, JitterColor, DetailTrace::kSharp);
    std::vector<BrushDab> alone;
    const size_t fullAlone =
        GenerateFillStrokes<unsigned char>(alone, size, f.fields, 17, 0.9, 1.0f, 1.0, 0.0f, &never, &sink, sharp.get());
    // Every full stroke is there, in seed order, under the narrowed ones,
    // each laid once (alone they are laid twice at half the width).
    ASSERT_EQ(broad, plain.size()) << c.feature.right;
    EXPECT_EQ(2 * (dabs.size() - broad), alone.size() - fullAlone) << c.feature.right;
    EXPECT_TRUE(SameDabs(std::vector<BrushDab>(dabs.begin(), dabs.begin() + ptrdiff_t(broad)), plain));
    ASSERT_LT(broad, dabs.size()) << c.feature.right;
    for (size_t i = broad; i < dabs.size(); ++i) {
      EXPECT_LT(dabs[i].width, 0.56f * size) << i;
      EXPECT_EQ(std::memcmp(dabs[i].color.components, c.colour, 4) == 0, c.keepsColour) << c.feature.right << " " << i;
    }
  }
}

// Teeth and the dark line under them, which the light blur of the colour
// source mostly kept: no stroke narrows for the blur, but a full stroke would lay
// one colour over the band and the line. Laid once in the sharp colour the
// strokes seeded on them narrow and take their light and their dark; the
// flat colour beside them, which the blur did not pull, stays broad.
TEST(FillStrokesTest, StrokesNarrowOverTeethAndALipLineAFullStrokeWouldCover) {
  const Rect r(0, 0, 80, 60);
  const unsigned char kTeeth[4] = {245, 240, 230, 255};
  const unsigned char kLine[4] = {40, 20, 20, 255};
  const unsigned char kSoftTeeth[4] = {232, 228, 222, 255}, kSoftLine[4] = {58, 38, 38, 255};
  const Rect teeth(20, 26, 60, 32), line(20, 32, 60, 34);
  const struct {
    DetailTrace trace;
    bool narrows;
  } cases[] = {{DetailTrace::kBlurred, false}, {DetailTrace::kSharp, true}};
  const float size = 16.0f;
  for (const auto& c : cases) {
    // The blur took a little of each, less than narrows a stroke for it.
    Fields f(r, kBlue, 0.1f, 0.0f, 1.0f);
    f.FillRect(teeth, kSoftTeeth);
    f.FillRect(line, kSoftLine);
    auto sharp = SharpTwin(f, teeth, kTeeth);
    for (int y = line.top; y < line.bottom; ++y)
      for (int x = line.left; x < line.right; ++x) std::copy(kLine, kLine + 4, sharp->PixelAddress(x, y));
    DummyAbortTester never;
    NullProgressSink sink;
    std::vector<BrushDab> plain, dabs;
    GenerateFillStrokes<unsigned char>(plain, size, f.fields, 17, 0.9, 1.0f, 1.0, 0.0f, &never, &sink);
    const size_t broad =
        GenerateFillStrokes<unsigned char>(dabs, size, f.fields, 17, 0.9, 1.0f, 1.0, 0.0f, &never, &sink, sharp.get(),
                                           FillStrokeReach::kAhead, JitterColor, c.trace);
    ASSERT_EQ(broad, plain.size());
    EXPECT_TRUE(SameDabs(std::vector<BrushDab>(dabs.begin(), dabs.begin() + ptrdiff_t(broad)), plain));
    EXPECT_EQ(dabs.size() > broad, c.narrows);
    int light = 0, dark = 0;
    for (size_t i = broad; i < dabs.size(); ++i) {
      EXPECT_LT(dabs[i].width, 0.56f * size) << i;
      EXPECT_NE(std::memcmp(dabs[i].color.components, kBlue, 4), 0) << i;
      light += std::memcmp(dabs[i].color.components, kTeeth, 4) == 0;
      dark += std::memcmp(dabs[i].color.components, kLine, 4) == 0;
    }
    EXPECT_EQ(light > 0, c.narrows);
    EXPECT_EQ(dark > 0, c.narrows);
  }
}

// A lip line two pixels high, finer than the spacing of a 16-pixel brush's
// seeds (about 4 pixels): the seeds at half the spacing add strokes narrowed
// over it, in its dark, and leave the broad strokes and the narrowed ones of
// the broad seeds as they were. At kSharpDetailSmallest, below which no
// stroke narrows, they add none.
TEST(FillStrokesTest, DetailSeedsAddNarrowedStrokesOverAFineLine) {
  const Rect r(0, 0, 80, 60);
  const Rect line(10, 30, 70, 32);
  Fields f(r, kBlue, 0.1f, 1.0f, 0.0f);  // strokes run along the line
  const auto sharp = SharpTwin(f, line, kDark);
  const float size = 16.0f;
  DummyAbortTester never;
  NullProgressSink sink;
  const auto lay = [&](std::vector<BrushDab>& dabs, float below) {
    return GenerateFillStrokes<unsigned char>(dabs, size, f.fields, 17, 0.9, 1.0f, 1.0, 0.0f, &never, &sink,
                                              sharp.get(), FillStrokeReach::kAhead, JitterColor, DetailTrace::kSharp,
                                              below);
  };
  std::vector<BrushDab> plain, none, added;
  const size_t broad = lay(plain, 0.0f);
  EXPECT_EQ(lay(none, float(kSharpDetailSmallest)), broad);
  EXPECT_TRUE(SameDabs(none, plain));
  EXPECT_EQ(lay(added, 0.7f), broad);
  ASSERT_GT(added.size(), plain.size());
  EXPECT_TRUE(SameDabs(std::vector<BrushDab>(added.begin(), added.begin() + ptrdiff_t(broad)),
                       std::vector<BrushDab>(plain.begin(), plain.begin() + ptrdiff_t(broad))));
  // Seeded on the line and in its dark: twice as many with the detail seeds.
  const auto onLine = [&](const std::vector<BrushDab>& dabs) {
    int count = 0;
    for (size_t i = broad; i < dabs.size(); ++i) {
      EXPECT_LT(dabs[i].width, 0.7f * size * 1.1f * 1.0f) << i;
      count += std::memcmp(dabs[i].color.components, kDark, 4) == 0;
    }
    return count;
  };
  const int before = onLine(plain), after = onLine(added);
  EXPECT_GT(before, 0);
  EXPECT_GE(after, 2 * before);
}

// Strokes about their seeds that narrow over a small feature are placed on
// the sharp twin: traced on the flat blur they ran their whole length across
// it, a streak of the feature's colour over its surroundings. A narrowed
// stroke also steps as finely as at its full width, so it overshoots the
// feature's edge by at most that step.
TEST(FillStrokesTest, StrokesAboutTheirSeedsStopAtTheEdgeOfAFeatureTheBlurTookAway) {
  const Rect r(0, 0, 80, 80);
  const Rect feature(35, 35, 45, 45);
  Fields f(r, kBlue, 0.1f, 1.0f, 0.0f);  // strokes run up and down
  const auto sharp = SharpTwin(f, feature, kDark);
  const float size = 16.0f;
  const double lengthFactor = 1.0;
  DummyAbortTester never;
  NullProgressSink sink;
  const struct {
    FillStrokeReach reach;
    bool placedSharp;
  } cases[] = {{FillStrokeReach::kAboutSeed, true}, {FillStrokeReach::kAhead, false}};
  for (const auto& c : cases) {
    std::vector<BrushDab> dabs;
    GenerateFillStrokes<unsigned char>(dabs, size, f.fields, 17, 0.9, 1.0f, lengthFactor, 0.0f, &never, &sink,
                                       sharp.get(), c.reach);
    // Full width at least 0.9 x size x (1.1 - strength), length at most
    // 1.2 x (lengthFactor + 0.5) x size: a full-width step of at most 2.
    const float step = 1.2f * float(lengthFactor + 0.5) * size / (0.9f * size);
    int narrowed = 0, outside = 0;
    for (const BrushDab& d : dabs) {
      const float top = std::min(d.y, d.y + d.dy), bottom = std::max(d.y, d.y + d.dy);
      const bool over = d.x >= float(feature.left) && d.x < float(feature.right) && bottom >= float(feature.top) &&
                        top < float(feature.bottom);
      if (d.width > 0.6f * size || !over) continue;
      ++narrowed;
      if (top < float(feature.top) - step - 0.5f || bottom > float(feature.bottom) + step + 0.5f) ++outside;
    }
    ASSERT_GT(narrowed, 0) << int(c.reach);
    if (c.placedSharp)
      EXPECT_EQ(outside, 0) << narrowed;
    else
      EXPECT_GT(outside, 0) << "strokes ahead keep their trace on the blur";
  }
}

// With a twin equal to the colour source and no detail lines, the dabs are
// those without one.
TEST(FillStrokesTest, AnEqualTwinChangesNothing) {
  const PictureFields pf(160, 120);
  Image<unsigned char> sharp(pf.f->source.format, pf.f->source.GetRect());
  sharp.CopyFrom(pf.f->source);
  DummyAbortTester never;
  NullProgressSink sink;
  std::vector<BrushDab> with;
  GenerateFillStrokes<unsigned char>(with, 5.0f, pf.f->fields, 8, 0.9, 1.0f, 1.0, 0.2f, &never, &sink, &sharp);
  EXPECT_TRUE(SameDabs(with, FillStrokes(pf.f->fields, 5.0f, 0.9, 1.0f, 8)));
}

}  // namespace
