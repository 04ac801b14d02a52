// Ink stroke placement on hand-made feature images: which seeds become
// dabs, and the widths, lengths and directions they get.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "ink_test_support.h"
#include "media/ink/ink_setup_task.h"
#include "media/ink/ink_stroke_placement.h"

namespace {

// Features over rect: luminance lum(x, y), edge strength edge(x, y), grey
// with alpha alpha(x, y) when withAlpha.
template <typename Lum, typename Edge, typename Alpha>
InkFeatureImages Features(const Rect& r, Lum lum, Edge edge, bool withAlpha, Alpha alpha) {
  // Each field is set on its own and need not agree with the others, so a test can vary one cause
  // at a time. The luminance returned by lum has to fit 16 bits.
  InkFeatureImages f;
  f.grey = std::make_shared<Image<unsigned char>>(PixelFormat(kColorModelGray, 1, withAlpha, 0, 1), r);
  f.luminance = std::make_shared<SingleChannelImage<unsigned short>>(r);
  f.edgeStrength = std::make_shared<SingleChannelImage<float>>(r);
  f.smoothedStrength = std::make_shared<SingleChannelImage<float>>(r);
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      f.luminance->At(x, y) = static_cast<unsigned short>(lum(x, y));
      f.edgeStrength->At(x, y) = edge(x, y);
      f.smoothedStrength->At(x, y) = float(x) * 0.01f;  // rises to the right: contours run vertically
      // The grey level is constant; the luminance passed in lives in its own image.
      f.grey->PixelAddress(x, y)[0] = 128;
      // Without withAlpha the pixel has no second sample to write, and the alpha callable is not
      // called.
      if (withAlpha) f.grey->PixelAddress(x, y)[1] = static_cast<unsigned char>(alpha(x, y));
    }
  return f;
}

InkFeatureImages Uniform(const Rect& r, int lum, float edge) {
  // The last callable only satisfies the template.
  return Features(r, [=](int, int) { return lum; }, [=](int, int) { return edge; }, false, [](int, int) { return 255; });
}

// Holds what the placement calls have in common. The settings keep one seed, so calls with equal
// arguments place the same dabs and two results can be compared directly.
struct Placement {
  Placement() {
    settings.seed = 11;
    context.abortTester = nullptr;
  }
  RenderContext<unsigned char> context;
  StrokeSettings settings;
  NullProgressSink progress;

  // Fixes a length factor of 1.2 widths and the 0.95 behind the flatness threshold; the expected
  // lengths and directions in the tests depend on both.
  std::vector<BrushDab> Tone(const InkFeatureImages& f, double low, double high, float size = 4.0f,
                             float minWidth = 1.0f, PointD d = PointD{0.0, 1.0}) {
    std::vector<BrushDab> dabs;
    GenerateInkToneStrokes<unsigned char>(dabs, size, context, f, settings, low, high, minWidth, 1.2, d, 0.95f,
                                          progress);
    return dabs;
  }
  // Uses the same length factor of 1.2 as Tone, but picks seeds by edge strength alone.
  std::vector<BrushDab> Edges(const InkFeatureImages& f, double threshold, float size = 4.0f) {
    std::vector<BrushDab> dabs;
    GenerateInkEdgeStrokes<unsigned char>(dabs, size, context, f, settings, 0.5f, threshold, 1.0f, 1.2, progress);
    return dabs;
  }
};

// Finds the pixel whose features decided about a dab: its position rounded to the nearest pixel,
// then kept one pixel inside the border. In a 60-wide image x = 0.3 rounds to 0 and becomes 1, so
// a test must look there and not under the dab itself.
Point SeedPixel(const BrushDab& d, const Rect& r) {
  return r.Inflated(-1).ClampPoint(Point{int(std::floor(d.x + 0.5f)), int(std::floor(d.y + 0.5f))});
}

TEST(InkPlacementTest, AnImageTwoPixelsAcrossLeavesTheListAsItWas) {
  Placement p;
  for (const Rect& r : {Rect(0, 0, 2, 40), Rect(0, 0, 40, 2)}) {
    // Black with full edge strength would satisfy both passes, so only the size of the image can
    // keep them from adding dabs.
    const InkFeatureImages f = Uniform(r, 0, 1.0f);
    // Three entries with one marked show that the list is neither cleared nor extended.
    std::vector<BrushDab> kept(3);
    kept[1].x = 5.0f;
    GenerateInkToneStrokes<unsigned char>(kept, 4.0f, p.context, f, p.settings, 0.0, 1.0, 1.0f, 1.0, PointD{0, 1},
                                          0.95f, p.progress);
    GenerateInkEdgeStrokes<unsigned char>(kept, 4.0f, p.context, f, p.settings, 0.5f, 0.0, 1.0f, 1.0, p.progress);
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[1].x, 5.0f);
  }
}

TEST(InkPlacementTest, ABandOfNothingKeepsOnlyBlackSeeds) {
  Placement p;
  const Rect r(0, 0, 60, 60);
  // Black on the left half, a hair above black on the right.
  const InkFeatureImages f =
      Features(r, [](int x, int) { return x < 30 ? 0 : 1; }, [](int, int) { return 0.0f; }, false,
               [](int, int) { return 255; });
  // The band's limit is inclusive: luminance 0 passes a band from 0 to 0, while 1 is already
  // outside.
  const std::vector<BrushDab> dabs = p.Tone(f, 0.0, 0.0);
  ASSERT_FALSE(dabs.empty());
  for (const BrushDab& d : dabs) EXPECT_LT(SeedPixel(d, r).x, 30) << d.x;
  // The full band keeps both halves.
  const std::vector<BrushDab> all = p.Tone(f, 0.0, 1.0);
  // Without this the check above could pass merely because no seed ever fell on the right half.
  EXPECT_GT(all.size(), dabs.size());
}

TEST(InkPlacementTest, NoToneStrokeStartsWhereTheGreyIsTransparent) {
  Placement p;
  const Rect r(0, 0, 60, 60);
  // Luminance 0 and edge strength 0.5 hold everywhere, which leaves alpha as the only difference
  // between the halves.
  const InkFeatureImages f = Features(r, [](int, int) { return 0; }, [](int, int) { return 0.5f; }, true,
                                      [](int, int y) { return y < 30 ? 0 : 255; });
  const std::vector<BrushDab> tone = p.Tone(f, 0.0, 1.0);
  ASSERT_FALSE(tone.empty());
  for (const BrushDab& d : tone) EXPECT_GE(SeedPixel(d, r).y, 30) << d.y;
  // Edges test neither alpha nor luminance.
  const std::vector<BrushDab> edges = p.Edges(f, 0.1);
  // One edge dab in the transparent half is enough to show that alpha is not consulted.
  bool above = false;
  for (const BrushDab& d : edges) above = above || SeedPixel(d, r).y < 30;
  EXPECT_TRUE(above);
}

TEST(InkPlacementTest, ToneDabsHoldTheirWidthLengthAndDirection) {
  Placement p;
  const Rect r(0, 0, 80, 80);
  const struct {
    // The width is the stroke size, raised to the minimum when smaller: 0.5 becomes 3.
    float size, minWidth, width;
  } cases[] = {{4.0f, 1.0f, 4.0f}, {0.5f, 3.0f, 3.0f}};
  for (const auto& c : cases) {
    // Flat everywhere: the strokes run across the direction (0, 1), jittered.
    const std::vector<BrushDab> dabs = p.Tone(Uniform(r, 100, 0.0f), 0.0, 1.0, c.size, c.minWidth);
    ASSERT_FALSE(dabs.empty());
    for (const BrushDab& d : dabs) {
      EXPECT_EQ(d.width, c.width);
      const float length = std::sqrt(d.dx * d.dx + d.dy * d.dy);
      // The length varies by half around 1.2 widths: 2.4 to 7.2 for a width of 4, and 1.8 to 5.4
      // for 3. The factors 0.999 and 1.001 only absorb float rounding.
      EXPECT_GE(length, 0.5f * 1.2f * c.width * 0.999f);
      EXPECT_LE(length, 1.5f * 1.2f * c.width * 1.001f);
      // Jitter moves the direction off the exact x axis, so the test asks only for less than 45
      // degrees.
      EXPECT_GT(std::fabs(d.dx), std::fabs(d.dy));  // (-my, mx) of about (0, 1)
    }
  }
  // Steep everywhere: across the luminance gradient (rising to the right).
  const InkFeatureImages steep = Features(r, [](int x, int) { return 100 * x; }, [](int, int) { return 0.5f; },
                                          false, [](int, int) { return 255; });
  // An edge strength of 0.5 is far above the flatness threshold, so the given direction and its
  // jitter play no part. The gradient (1, 0) turned by a quarter gives (0, 1), hence no dx and a
  // positive dy.
  for (const BrushDab& d : p.Tone(steep, 0.0, 1.0)) {
    EXPECT_FLOAT_EQ(d.dx, 0.0f);
    EXPECT_GT(d.dy, 0.0f);
  }
}

TEST(InkPlacementTest, TheFlatnessThresholdCountsAsSteep) {
  // For 0.95 this is 0.4 - 0.3705 = 0.0295.
  EXPECT_FLOAT_EQ(InkFlatnessThreshold(0.95f), 0.4f - 0.39f * 0.95f);
  Placement p;
  const Rect r(0, 0, 60, 60);
  // Stored unchanged in the edge field, so each comparison meets exact equality.
  const float at = InkFlatnessThreshold(0.95f);
  const InkFeatureImages f = Features(r, [](int x, int) { return 50 * x; }, [=](int, int) { return at; }, false,
                                      [](int, int) { return 255; });
  // Steep seeds follow the luminance contour and have no dx. Had equality counted as flat, the
  // strokes would run mostly along x.
  for (const BrushDab& d : p.Tone(f, 0.0, 1.0)) EXPECT_FLOAT_EQ(d.dx, 0.0f);
}

TEST(InkPlacementTest, EdgeSeedsAtTheThresholdAreKept) {
  Placement p;
  const Rect r(0, 0, 60, 60);
  // 0.25 is exact in binary, so this too tests equality and not a rounded neighbour.
  const InkFeatureImages f = Uniform(r, 0, 0.25f);
  const std::vector<BrushDab> at = p.Edges(f, 0.25);
  EXPECT_FALSE(at.empty());
  EXPECT_TRUE(p.Edges(f, 0.2500001).empty());
  for (const BrushDab& d : at) {
    // The edge strength is uniform and has no gradient; the direction comes from the smoothed
    // strength, which rises with x.
    EXPECT_FLOAT_EQ(d.dx, 0.0f);  // along the vertical contour
    const float length = std::fabs(d.dy);
    // Edge strokes vary by only a quarter around 1.2 widths: 3.6 to 6 for a width of 4.
    EXPECT_GE(length, 0.75f * 1.2f * 4.0f * 0.999f);
    EXPECT_LE(length, 1.25f * 1.2f * 4.0f * 1.001f);
  }
}

TEST(InkPlacementTest, BothDepthsPlaceTheSameDabs) {
  Placement p;
  const Rect r(0, 0, 70, 50);
  // Luminance, strength and alpha change from pixel to pixel, so a seed that moved by one pixel at
  // either depth would most likely show in the dabs.
  const InkFeatureImages f = Features(r, [](int x, int y) { return (x * 997 + y * 331) % 20000; },
                                      [](int x, int y) { return float((x + 2 * y) % 10) * 0.1f; }, true,
                                      [](int x, int) { return x % 7 == 0 ? 0 : 255; });
  RenderContext<unsigned short> context16;
  std::vector<BrushDab> a, b;
  GenerateInkToneStrokes<unsigned char>(a, 3.0f, p.context, f, p.settings, 0.0, 0.5, 1.0f, 1.0, PointD{0.6, 0.8},
                                        0.95f, p.progress);
  GenerateInkToneStrokes<unsigned short>(b, 3.0f, context16, f, p.settings, 0.0, 0.5, 1.0f, 1.0, PointD{0.6, 0.8},
                                         0.95f, p.progress);
  // Two empty lists would also compare equal, so the result has to hold something first.
  EXPECT_FALSE(a.empty());
  EXPECT_TRUE(ink_test::SameDabs(a, b));
  GenerateInkEdgeStrokes<unsigned char>(a, 3.0f, p.context, f, p.settings, 0.3f, 0.5, 1.0f, 1.0, p.progress);
  GenerateInkEdgeStrokes<unsigned short>(b, 3.0f, context16, f, p.settings, 0.3f, 0.5, 1.0f, 1.0, p.progress);
  EXPECT_FALSE(a.empty());
  EXPECT_TRUE(ink_test::SameDabs(a, b));
}

TEST(InkPlacementTest, KeptSeedsServeOnlyTheSameArguments) {
  Placement p;
  const Rect r(0, 0, 60, 40);
  const InkFeatureImages f = Features(r, [](int x, int y) { return (x * 613 + y * 97) % 24000; },
                                      [](int x, int y) { return float((3 * x + y) % 10) * 0.1f; }, false,
                                      [](int, int) { return 255; });
  // A null list makes the call generate its own seeds, which gives the reference that the kept
  // ones are measured against.
  const auto place = [&](float size, PointD direction, InkSeedList* seeds) {
    std::vector<BrushDab> dabs;
    GenerateInkToneStrokes<unsigned char>(dabs, size, p.context, f, p.settings, 0.0, 0.6, 1.0f, 1.0, direction, 0.95f,
                                          p.progress, seeds);
    return dabs;
  };
  InkSeedList seeds;
  const std::vector<BrushDab> tone = place(3.0f, PointD{0.6, 0.8}, &seeds);
  ASSERT_TRUE(seeds.valid);
  EXPECT_FALSE(seeds.points.empty());
  // Handing over a list to be filled must not change the dabs of that same call.
  EXPECT_TRUE(ink_test::SameDabs(tone, place(3.0f, PointD{0.6, 0.8}, nullptr)));
  // The crossing pass of the set, from the kept seeds, as if made afresh.
  EXPECT_TRUE(ink_test::SameDabs(place(3.0f, PointD{0.8, -0.6}, &seeds), place(3.0f, PointD{0.8, -0.6}, nullptr)));
  // Another width spaces its seeds otherwise: made again and kept instead.
  const std::vector<PointD> first = seeds.points;
  EXPECT_TRUE(ink_test::SameDabs(place(6.0f, PointD{0.6, 0.8}, &seeds), place(6.0f, PointD{0.6, 0.8}, nullptr)));
  // Seeds for size 6 lie farther apart than those for size 3, so an unchanged count would mean
  // that stale ones were reused.
  EXPECT_NE(seeds.points.size(), first.size());
}

// The angle between two stroke lines, 0..90 degrees.
double LineAngle(const BrushDab& a, const BrushDab& b) {
  // Strokes are lines without a head, so the absolute value of the dot product is used: (1, 0) and
  // (-1, 0) are 0 degrees apart. Neither vector may be zero.
  const double dot = double(a.dx) * b.dx + double(a.dy) * b.dy;
  const double la = std::hypot(double(a.dx), double(a.dy)), lb = std::hypot(double(b.dx), double(b.dy));
  // Rounding can lift the quotient of parallel vectors slightly above 1, where acos is undefined.
  return std::acos(std::min(1.0, std::fabs(dot) / (la * lb))) * 57.29578;
}

// A dark working picture of 8-bit grey levels level(x, y).
template <typename Level>
std::shared_ptr<Image<unsigned char>> GreyPicture(int side, Level level) {
  auto image = std::make_shared<Image<unsigned char>>(PixelFormat::RGB(), Rect(0, 0, side, side));
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      for (int c = 0; c < 3; ++c) image->PixelAddress(x, y)[c] = static_cast<unsigned char>(level(x, y));
  return image;
}

TEST(InkPlacementTest, ToneStrokesInATextureLieAlikeAndFollowAClearGrain) {
  constexpr int kSide = 160;
  StrokeSettings settings;
  SetupMediumStrokeSettings(settings, ink_test::InkDefaults(), Rect(0, 0, kSide, kSide), false, 1.0,
                            InkTraits::kStrokes);
  // Set after the setup call so that it stays at 4, the same size that is passed to Tone below.
  settings.workBrushSize = 4.0f;
  const double kDegrees = 3.14159265 / 180.0;
  // Fur: every pixel its own dark grey. Stripes: a clear grain at 30 degrees.
  const auto fur = GreyPicture(kSide, [](int x, int y) {
    // A hash of the coordinates in wrapping unsigned arithmetic: neighbouring pixels are
    // unrelated, yet the picture is the same on every run.
    uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    // Levels 30 to 109, dark throughout and without any grain of their own.
    return 30 + int((h >> 15) % 80);
  });
  const auto stripes = GreyPicture(kSide, [&](int x, int y) {
    // The wave advances along 30 degrees with a period of 2 pi / 0.5, about 12.6 pixels, and its
    // levels stay between 30 and 110.
    return 70 + int(40.0 * std::sin((x * std::cos(30 * kDegrees) + y * std::sin(30 * kDegrees)) * 0.5));
  });
  Placement p;
  p.settings = settings;
  const auto tone = [&](const Image<unsigned char>& picture) {
    const InkFeatureImages f = BuildInkFeatures(picture, settings, nullptr, nullptr);
    return p.Tone(f, 0.0, 1.0, 4.0f, 1.0f, PointD{0.6, 0.8});
  };

  // Neighbouring strokes in the texture turn little from one to the next.
  const std::vector<BrushDab> scribble = tone(*fur);
  ASSERT_GT(scribble.size(), 100u);
  double turning = 0.0;
  int pairs = 0;
  for (size_t i = 0; i < scribble.size(); ++i)
    for (size_t j = i + 1; j < scribble.size(); ++j) {
      const double d = std::hypot(double(scribble[i].x - scribble[j].x), double(scribble[i].y - scribble[j].y));
      // Only pairs within one stroke size count as neighbours.
      if (d > 4.0) continue;
      turning += LineAngle(scribble[i], scribble[j]);
      ++pairs;
    }
  ASSERT_GT(pairs, 100);
  // Lines of unrelated direction would differ by 45 degrees on average, so a mean below 20 shows
  // that neighbours agree.
  EXPECT_LT(turning / pairs, 20.0);

  // Strokes run along a clear grain, across its gradient.
  BrushDab along;
  // The wave's direction (cos 30, sin 30) turned by a quarter, which is the line along which the
  // stripes keep their level.
  along.dx = float(-std::sin(30 * kDegrees));
  along.dy = float(std::cos(30 * kDegrees));
  const std::vector<BrushDab> grain = tone(*stripes);
  ASSERT_GT(grain.size(), 100u);
  int off = 0;
  for (const BrushDab& d : grain) off += LineAngle(d, along) > 15.0 ? 1 : 0;
  // Up to about one stroke in twenty may stray by more than 15 degrees, so a few odd seeds do not
  // fail the test.
  EXPECT_LT(off, int(grain.size()) / 20);
}

}  // namespace
