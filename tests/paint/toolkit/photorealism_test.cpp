/*
 * Checks the steps that pull a painted layer toward its photograph, add paper grain and measure
 * masked gradients. The typed tests run each step on tiny images of known samples, in 8 bits with
 * full scale 255 and in 16 bits with full scale 32768, and compare against worked tables. The
 * steps edit the layer in place, and the sketch and pencil steps also switch it from premultiplied
 * to straight alpha, so a layer used again must have its flag reset. Later tests cover row
 * polling, progress, aborts and null testers, and the last compares the two depths.
 */
#include "paint/toolkit/photorealism.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "image/bit_depth.h"
#include "image/sample_picture.h"
#include "paint/toolkit/pixel_values.h"
#include "paint/toolkit/sample_test_support.h"
#include "paint/toolkit/stroke_test_support.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// With no alpha channel, a grey image used as a weight leaves coverage and gradients unscaled.
const PixelFormat kGrey(kColorModelGray, 1, false, 1, 1);

using namespace sample_test;
using stroke_test::RecordingProgress;

// The 8-bit or the 16-bit column of a table pair.
std::vector<int> Pair(const int (&pair)[2][4], int depth) {
  // Row 0 of a pair holds the 8-bit samples and row 1 the 16-bit ones, the order that kDepth
  // indexes.
  return std::vector<int>(pair[depth], pair[depth] + 4);
}

// The fixture holds no state. It exists so that each typed test is built once per sample type.
template <typename T>
class PhotorealismTest : public ::testing::Test {};
using Depths = ::testing::Types<unsigned char, unsigned short>;
TYPED_TEST_SUITE(PhotorealismTest, Depths);

TYPED_TEST(PhotorealismTest, BlendTowardSourceWeightFollowsTheBiasCurve) {
  using T = TypeParam;
  const int F = kFull<T>;
  const struct { const char* what; float amount; double bias; double weight; } cases[] = {
      {"quarter", 0.25f, 0.2, 4.0 / 7.0},
      {"half", 0.5f, 0.2, 0.8},
      {"three quarters", 0.75f, 0.2, 12.0 / 13.0},
      {"none", 0.0f, 0.2, 0.0},
      {"all", 1.0f, 0.2, 1.0},
      {"all, other bias", 1.0f, 0.9, 1.0},
      {"unshaped at bias 0.5", 0.3f, 0.5, 0.3},
      {"NaN amount", kNaN, 0.2, 0.0},
      {"NaN amount, unshaped", kNaN, 0.5, 0.0},
      {"unshaped beyond 1 clamps", 1.5f, 0.5, 1.0},
  };
  for (const auto& c : cases) {
    // Black pulled toward white and white toward black, both opaque.
    auto image = Uniform<T>(kPremultipliedRgba, Rect(0, 0, 2, 1), {0, 0, 0, F});
    Set(image, 1, 0, {F, F, F, F});
    auto source = Uniform<T>(PixelFormat::RGB(), Rect(0, 0, 2, 1), {F, F, F});
    Set(source, 1, 0, {0, 0, 0});
    DummyAbortTester abort;
    BlendTowardSource(image, source, image.GetRect(), c.amount, &abort, nullptr, c.bias);
    const std::vector<int> up = Get(image, 0, 0), down = Get(image, 1, 0);
    // The two ends must be exact: weight 0 leaves the layer as it was and weight 1 replaces its
    // colour outright. Between them a sample may be off by one from rounding.
    if (c.weight == 0.0 || c.weight == 1.0) {
      const int v = int(c.weight) * F;
      EXPECT_EQ(up, std::vector<int>({v, v, v, F})) << c.what;
      EXPECT_EQ(down, std::vector<int>({F - v, F - v, F - v, F})) << c.what;
      continue;
    }
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(up[i], F * c.weight, 1.0) << c.what;
      EXPECT_NEAR(down[i], F * (1.0 - c.weight), 1.0) << c.what;
    }
    EXPECT_EQ(up[3], F) << c.what;
  }
}

TYPED_TEST(PhotorealismTest, BlendTowardSourceTargetsTheSourceUnderTheRenderedAlpha) {
  using T = TypeParam;
  const int d = kDepth<T>;
  // The layer is premultiplied, so the target is the source colour times the layer's alpha. At x 1
  // in 8 bits, 99 * 128 / 255 = 49.7 gives 50; in 16 bits, 1285 * 16384 / 32768 = 642.5 gives 643.
  // At x 2 alpha is 0, so the source's 7, 8, 9 must leave no trace.
  const int alphas[2][4] = {{255, 128, 0, 255}, {32768, 16384, 0, 32768}};
  const int colour[2] = {100, 10000};
  const int sources[2][3][3] = {{{200, 50, 0}, {255, 10, 99}, {7, 8, 9}},
                                {{25600, 6400, 0}, {32768, 1285, 12722}, {1, 2, 3}}};
  // At amount 1; x 3 reads the source mirrored onto x 1; x 4 lies beyond the area.
  const struct { int x; int expected[2][4]; } cases[] = {
      {0, {{200, 50, 0, 255}, {25600, 6400, 0, 32768}}},
      {1, {{128, 5, 50, 128}, {16384, 643, 6361, 16384}}},
      {2, {{0, 0, 0, 0}, {0, 0, 0, 0}}},
      {3, {{255, 10, 99, 255}, {32768, 1285, 12722, 32768}}},
      {4, {{100, 100, 100, 255}, {10000, 10000, 10000, 32768}}},
  };
  auto image = Uniform<T>(kPremultipliedRgba, Rect(0, 0, 5, 1), {colour[d], colour[d], colour[d], kFull<T>});
  // Only the four pixels inside the blended area get their own alpha. x 4 keeps the fill and shows
  // that the area's right edge is exclusive.
  for (int x = 0; x < 4; ++x) image.PixelAddress(x, 0)[3] = T(alphas[d][x]);
  Image<T> source(PixelFormat::RGB(), Rect(0, 0, 3, 1));
  for (int x = 0; x < 3; ++x) Set(source, x, 0, {sources[d][x][0], sources[d][x][1], sources[d][x][2]});
  DummyAbortTester abort;
  BlendTowardSource(image, source, Rect(0, 0, 4, 1), 1.0f, &abort, nullptr, 0.2);
  for (const auto& c : cases) EXPECT_EQ(Get(image, c.x, 0), Pair(c.expected, d)) << "x " << c.x;
  // Unlike the sketch and pencil steps, this one hands the layer back premultiplied.
  EXPECT_EQ(image.format.straightAlpha, 0);
}

TYPED_TEST(PhotorealismTest, SketchPhotorealismSetsCoverageFromDarkness) {
  using T = TypeParam;
  const int d = kDepth<T>;
  const int F = kFull<T>;
  // Dividing out alpha turns 100 into 100 * 255 / 200 = 127.5, stored as 128, and 12500 into 12500
  // * 32768 / 25000 = 16384. The colours are converted even where the coverage drops to 0.
  const int layer[2][4] = {{100, 50, 0, 200}, {12500, 6250, 0, 25000}};
  const int opaque[2][4] = {{255, 255, 255, 255}, {32768, 32768, 32768, 32768}};
  // Alpha 0 has nothing to divide by, so a clear pixel must come out as zeros.
  const int clear[2][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
  // -1 cannot be a sample, so it can mark a grey image that has no alpha.
  const int noGrey = -1;
  // Mid grey at full coverage gives 20480, 15360 and 10240 for amounts 0, 0.5 and 1, a drop of
  // 10240 per unit of amount. Amount 3 gives 0 and not the 10240 of amount 1, so it is the
  // coverage that stops at 0 while the amount is not first cut to 1. In 8 bits coverage is
  // truncated: 0.46875 * 255 = 119.5 becomes 119. A NaN amount clears the coverage but keeps the
  // colours.
  const struct {
    const char* what;
    const int (&layer)[2][4];
    int luminance;  // -1: an empty field
    int greyAlpha[2];
    double amount;
    int expected[2][4];
  } cases[] = {
      {"white source clears", layer, 32768, {noGrey, noGrey}, 0.5, {{128, 64, 0, 0}, {16384, 8192, 0, 0}}},
      {"transparent stays", clear, 0, {noGrey, noGrey}, 0.5, {{0, 0, 0, 0}, {0, 0, 0, 0}}},
      {"black source keeps coverage", layer, 0, {noGrey, noGrey}, 0.5,
       {{128, 64, 0, 200}, {16384, 8192, 0, 25000}}},
      {"empty field reads black", layer, -1, {noGrey, noGrey}, 0.5,
       {{128, 64, 0, 200}, {16384, 8192, 0, 25000}}},
      {"mid grey, amount 0", opaque, 16384, {noGrey, noGrey}, 0.0, {{255, 255, 255, 159}, {F, F, F, 20480}}},
      {"mid grey, amount 0.5", opaque, 16384, {noGrey, noGrey}, 0.5, {{255, 255, 255, 119}, {F, F, F, 15360}}},
      {"mid grey, amount 1", opaque, 16384, {noGrey, noGrey}, 1.0, {{255, 255, 255, 79}, {F, F, F, 10240}}},
      {"grey alpha scales", opaque, 0, {128, 16384}, 0.5, {{255, 255, 255, 128}, {F, F, F, 16384}}},
      {"NaN amount", opaque, 16384, {noGrey, noGrey}, double(kNaN), {{255, 255, 255, 0}, {F, F, F, 0}}},
      {"amount beyond 1 clamps", opaque, 16384, {noGrey, noGrey}, 3.0, {{255, 255, 255, 0}, {F, F, F, 0}}},
  };
  for (const auto& c : cases) {
    // Two layer pixels over one-pixel fields: x 1 reads them mirrored and clamped.
    auto image = Uniform<T>(kPremultipliedRgba, Rect(0, 0, 2, 1), Pair(c.layer, d));
    // The luminance field is 16-bit at both depths, which is why the table holds one luminance for
    // the two columns.
    const auto luminance =
        c.luminance < 0 ? SingleChannelImage<unsigned short>(Rect())
                        : Field<unsigned short>(Rect(0, 0, 1, 1), {c.luminance});
    const bool greyAlpha = c.greyAlpha[d] != noGrey;
    // The grey value of 7 shows up in none of the expected samples; of this image only the alpha
    // counts. An alpha of 128 over a black source scales 255 to 128.
    const auto grey = greyAlpha ? Uniform<T>(kGreyAlpha, Rect(0, 0, 1, 1), {7, c.greyAlpha[d]})
                                : Uniform<T>(kGrey, Rect(0, 0, 1, 1), {7});
    DummyAbortTester abort;
    ApplySketchPhotorealism(image, luminance, grey, &abort, nullptr, c.amount);
    EXPECT_EQ(image.format.straightAlpha, 1) << c.what;
    for (int x = 0; x < 2; ++x) EXPECT_EQ(Get(image, x, 0), Pair(c.expected, d)) << c.what << " x " << x;
  }
}

TYPED_TEST(PhotorealismTest, PencilPhotorealismMixesSoftLightAndScreen) {
  using T = TypeParam;
  const int d = kDepth<T>;
  const int F = kFull<T>;
  const int layer[2][4] = {{200, 60, 0, 255}, {25000, 8000, 0, 32768}};
  const int source[2][4] = {{100, 60, 0, 128}, {12500, 8000, 0, 16384}};
  // Amount 0 is not the identity: over a source of 100 and 60, the layer's 200 rises to 212 and
  // its 60 falls to 48. A channel that is 0 in both images stays 0. NaN here blackens the colours
  // and keeps the coverage, the reverse of the sketch step.
  const struct { const char* what; bool sourceAlpha; double amount; int expected[2][4]; } cases[] = {
      {"amount 0 still changes colours", false, 0.0, {{212, 48, 0, 255}, {26532, 6464, 0, F}}},
      {"amount 1", false, 1.0, {{176, 61, 0, 255}, {21902, 8285, 0, F}}},
      {"source alpha scales coverage", true, 0.0, {{212, 48, 0, 128}, {26532, 6464, 0, 16384}}},
      {"NaN amount", false, double(kNaN), {{0, 0, 0, 255}, {0, 0, 0, F}}},
  };
  for (const auto& c : cases) {
    auto image = Uniform<T>(kPremultipliedRgba, Rect(0, 0, 2, 1), Pair(layer, d));
    std::vector<int> s = Pair(source, d);
    // An RGB image takes three samples, so the alpha has to go before the fill.
    if (!c.sourceAlpha) s.pop_back();
    // A one-pixel source, clamped for x 1.
    const auto src = Uniform<T>(c.sourceAlpha ? PixelFormat::RGBA() : PixelFormat::RGB(), Rect(0, 0, 1, 1), s);
    DummyAbortTester abort;
    ApplyPencilPhotorealism(image, src, &abort, nullptr, c.amount);
    EXPECT_EQ(image.format.straightAlpha, 1) << c.what;
    for (int x = 0; x < 2; ++x) EXPECT_EQ(Get(image, x, 0), Pair(c.expected, d)) << c.what << " x " << x;
  }

  // The layer leaves straight: a half-covered pixel comes out unpremultiplied.
  auto half = Uniform<T>(kPremultipliedRgba, Rect(0, 0, 1, 1), {0, 0, 0, F / 2});
  const auto black = Uniform<T>(PixelFormat::RGB(), Rect(0, 0, 1, 1), {0, 0, 0});
  DummyAbortTester abort;
  ApplyPencilPhotorealism(half, black, &abort, nullptr, 1.0);
  EXPECT_EQ(half.format.straightAlpha, 1);
  // The coverage of a half-covered pixel must survive the conversion, and its black colour stays
  // black when alpha is divided out.
  EXPECT_EQ(Get(half, 0, 0), std::vector<int>({0, 0, 0, F / 2}));
}

TYPED_TEST(PhotorealismTest, PaperGrain) {
  using T = TypeParam;
  const int F = kFull<T>;
  // The area starts away from the origin, so code that mistook picture coordinates for buffer
  // offsets would show up here.
  const Rect r(10, 20, 13, 22);
  // The four samples differ so that mixed-up channels show. Colours stay below alpha, which keeps
  // the pixel valid when it is read as premultiplied.
  const std::vector<int> pixel = {F / 2, F / 4, F / 8, F - 5};
  const struct { const char* what; int straight; int paper; float amount; } cases[] = {
      {"straight, black paper", 1, 0, 1.0f},
      {"premultiplied, black paper", 0, 0, 1.0f},
      {"straight, white paper", 1, F, 1.0f},
      {"premultiplied, grey paper", 0, F / 2, 0.7f},
      {"amount 0", 0, 0, 0.0f},
      {"NaN amount", 1, F / 2, kNaN},
  };
  for (const auto& c : cases) {
    PixelFormat f = PixelFormat::RGBA();
    f.straightAlpha = c.straight;
    auto image = Uniform<T>(f, r, pixel);
    SingleChannelImage<T> paper(r);
    paper.Fill(T(c.paper), r);
    CountingAbort abort;
    ApplyPaperGrain(image, paper, c.amount, 77, &abort, nullptr);
    // The area has two rows and is polled once per row. Amount 0 returns before the first poll.
    EXPECT_EQ(abort.polls, c.amount == 0.0f ? 0 : 2) << c.what;

    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        const std::vector<int> out = Get(image, x, y);
        // Grain is random, so the test takes the factor from the alpha that came out and holds the
        // colours to it. Straight colours must not move at all, while premultiplied ones must
        // shrink by the same factor, give or take one for rounding.
        const double factor = out[3] / double(pixel[3]);
        // White paper takes nothing off, whatever the amount, so the pixel must match exactly.
        if (c.amount == 0.0f || c.paper == F) {
          EXPECT_EQ(out, pixel) << c.what;
          continue;
        }
        // A NaN amount removes the coverage and leaves the straight colours alone. The case has to
        // be taken out before the checks on the factor below.
        if (std::isnan(c.amount)) {
          EXPECT_EQ(out, std::vector<int>({pixel[0], pixel[1], pixel[2], 0})) << c.what;
          continue;
        }
        if (c.paper == 0) {
          // Black paper takes off the draw itself, between a half and all.
          EXPECT_LE(out[3], pixel[3] / 2) << c.what;
        }
        EXPECT_LT(factor, 1.0) << c.what;
        for (int i = 0; i < 3; ++i) {
          if (c.straight)
            EXPECT_EQ(out[i], pixel[i]) << c.what;
          else
            EXPECT_NEAR(out[i], pixel[i] * factor, 1.0) << c.what;
        }
      }
  }

  // The same seed gives the same grain, another seed another.
  auto grain = [&](int seed) {
    // Image and paper are built anew on each call, because the step changes the image in place and
    // the seed has to be the only difference.
    auto image = Uniform<T>(PixelFormat::RGBA(), r, pixel);
    SingleChannelImage<T> paper(r);
    paper.Fill(T(F / 3), r);
    DummyAbortTester abort;
    ApplyPaperGrain(image, paper, 1.0f, seed, &abort, nullptr);
    return AllSamples(image);
  };
  EXPECT_EQ(grain(5), grain(5));
  EXPECT_NE(grain(5), grain(6));

  // A piece of the picture gets the grain the whole picture has there, so
  // the tiling never shows.
  const Rect whole(0, 0, 40, 30), piece(13, 7, 31, 22);
  auto wholeImage = Uniform<T>(PixelFormat::RGBA(), whole, pixel);
  auto pieceImage = Uniform<T>(PixelFormat::RGBA(), piece, pixel);
  SingleChannelImage<T> paper(whole);
  paper.Fill(T(F / 3), whole);
  DummyAbortTester abort;
  // Both calls read the same paper and seed, so the images differ only in the area they cover.
  // Grain drawn in sequence from each image's own corner would fail here; it has to depend on the
  // pixel's place in the picture.
  ApplyPaperGrain(wholeImage, paper, 1.0f, 9, &abort, nullptr);
  ApplyPaperGrain(pieceImage, paper, 1.0f, 9, &abort, nullptr);
  for (int y = piece.top; y < piece.bottom; ++y)
    for (int x = piece.left; x < piece.right; ++x) ASSERT_EQ(Get(pieceImage, x, y), Get(wholeImage, x, y));
}

// Each magnitude joins the differences between the left and right and the upper and lower
// neighbours, as fractions of 32768. In the step, x 1 sees 16384 - 0, which is 0.5. At x 0 the
// left neighbour mirrors onto x 1, so the difference is 0.
TEST(MaskedGradientMagnitudeTest, MagnitudesWeightsAndNormalising) {
  const Rect wide(0, 0, 4, 1);
  const auto step = Field<unsigned short>(wide, {0, 0, 16384, 16384});
  const auto flat = Field<unsigned short>(wide, {9000, 9000, 9000, 9000});
  // 32768 at (2, 1) and (1, 2): only the centre sees both differences.
  const auto corner = Field<unsigned short>(Rect(0, 0, 3, 3), {0, 0, 0, 0, 0, 32768, 0, 32768, 0});
  const auto single = Field<unsigned short>(Rect(0, 0, 1, 1), {30000});
  const SingleChannelImage<unsigned short> empty{Rect()};
  // The centre of the corner field sees a difference of 1 along both axes. The stored sample stops
  // at 1, but the returned maximum keeps the full square root of 2.
  const float root2 = std::sqrt(2.0f);
  const int none = -1;
  // Normalising divides by the maximum, so 0.5 becomes 1, yet the returned maximum is the one
  // before division. A value has to exceed the threshold to survive: 0.5 against 0.5 gives 0. A
  // NaN threshold removes nothing here. When the maximum is 0, as in the flat field, the output is
  // 0 and not NaN.
  const struct {
    const char* what;
    const SingleChannelImage<unsigned short>& grey;
    Rect out;
    int weightAlpha;
    float threshold;
    bool normalise;
    std::vector<float> expected;
    float maximum;
  } cases[] = {
      {"flat", flat, wide, none, 0, true, {0, 0, 0, 0}, 0},
      {"step", step, wide, none, 0, false, {0, 0.5f, 0.5f, 0}, 0.5f},
      {"step, weighted", step, wide, 16384, 0, false, {0, 0.25f, 0.25f, 0}, 0.25f},
      {"step, normalised", step, wide, none, 0.4f, true, {0, 1, 1, 0}, 0.5f},
      {"step, at the threshold", step, wide, none, 0.5f, true, {0, 0, 0, 0}, 0.5f},
      {"step, NaN threshold", step, wide, none, kNaN, true, {0, 1, 1, 0}, 0.5f},
      {"step mirrored beyond the field", step, Rect(2, 0, 6, 1), none, 0, false, {0.5f, 0, 0.5f, 0.5f}, 0.5f},
      {"corner clamps, returns unclamped", corner, Rect(1, 1, 2, 2), none, 0, false, {1}, root2},
      {"1 x 1 field", single, wide, none, 0, true, {0, 0, 0, 0}, 0},
      {"empty field", empty, wide, none, 0, true, {0, 0, 0, 0}, 0},
  };
  for (const auto& c : cases) {
    SingleChannelImage<float> out(c.out);
    // The 0.7 left in the output exposes a pixel that the pass skips, even where the right answer
    // is 0.
    out.Fill(0.7f, c.out);
    const Rect one(0, 0, 1, 1);
    // A weight image with alpha 16384 halves the gradients and the maximum. One pixel is enough,
    // as reads beyond it fall back onto it.
    const auto weight = c.weightAlpha == none ? Uniform<unsigned short>(kGrey, one, {0})
                                              : Uniform<unsigned short>(kGreyAlpha, one, {0, c.weightAlpha});
    DummyAbortTester abort;
    RecordingProgress progress;
    const float maximum =
        ComputeMaskedGradientMagnitude(c.grey, out, weight, &abort, &progress, c.threshold, c.normalise);
    EXPECT_FLOAT_EQ(maximum, c.maximum) << c.what;
    std::vector<float> values;
    // The output areas are one row high, so the top row is the whole result.
    for (int x = c.out.left; x < c.out.right; ++x) values.push_back(out.At(x, c.out.top));
    ASSERT_EQ(values.size(), c.expected.size()) << c.what;
    for (size_t i = 0; i < values.size(); ++i) EXPECT_FLOAT_EQ(values[i], c.expected[i]) << c.what << " " << i;
  }
}

TYPED_TEST(PhotorealismTest, PollEveryRowAndReportTheVisitedFraction) {
  using T = TypeParam;
  const int F = kFull<T>;
  const Rect r(0, 0, 2, 3);
  auto layer = Uniform<T>(kPremultipliedRgba, r, {1, 2, 3, F});
  const auto source = Uniform<T>(PixelFormat::RGB(), r, {F, 0, 0});
  const auto grey = Uniform<T>(kGrey, r, {F});
  const auto luminance = Field<unsigned short>(Rect(0, 0, 1, 1), {100});
  SingleChannelImage<T> paper(r);
  paper.Fill(T(F / 2), r);
  const std::vector<double> thirds = {1.0 / 3, 2.0 / 3, 1.0};
  using Run = std::function<void(AbortTester*, ProgressUpdateSink*)>;
  // The cases share one layer, and each starts from what the one before it left. The checks
  // therefore compare the layer only with its own earlier samples.
  const struct { const char* what; Run run; } cases[] = {
      {"BlendTowardSource",
       [&](AbortTester* a, auto* s) { BlendTowardSource(layer, source, r, 0.5f, a, s, 0.2); }},
      {"ApplySketchPhotorealism",
       [&](AbortTester* a, auto* s) { ApplySketchPhotorealism(layer, luminance, grey, a, s, 0.5); }},
      {"ApplyPencilPhotorealism",
       [&](AbortTester* a, auto* s) { ApplyPencilPhotorealism(layer, source, a, s, 0.5); }},
      {"ApplyPaperGrain", [&](AbortTester* a, auto* s) { ApplyPaperGrain(layer, paper, 0.5f, 1, a, s); }},
  };
  for (const auto& c : cases) {
    CountingAbort abort;
    RecordingProgress progress;
    c.run(&abort, &progress);
    EXPECT_EQ(abort.polls, 3) << c.what;
    ASSERT_EQ(progress.values.size(), thirds.size()) << c.what;
    for (size_t i = 0; i < thirds.size(); ++i) EXPECT_DOUBLE_EQ(progress.values[i], thirds[i]) << c.what;

    // An abort at the second row leaves it and the third as they were.
    const std::vector<int> before = Get(layer, 0, 1);
    const std::vector<int> lastBefore = Get(layer, 1, 2);
    // This tester lets one poll pass and aborts at the second. Since a row is polled before it is
    // painted, row 0 may change and rows 1 and 2 may not.
    CountingAbort stop(1);
    EXPECT_THROW(c.run(&stop, nullptr), RenderAbortException) << c.what;
    EXPECT_EQ(Get(layer, 0, 1), before) << c.what;
    EXPECT_EQ(Get(layer, 1, 2), lastBefore) << c.what;
    // The sketch and pencil steps have marked the layer as straight, so it goes back to
    // premultiplied for the next case.
    layer.format.straightAlpha = 0;
  }

  // An empty area changes nothing and polls nothing.
  const std::vector<int> before = AllSamples(layer);
  CountingAbort idle;
  RecordingProgress silent;
  // The rectangle runs from x 1 to x 1, so it has no columns although it spans two rows.
  BlendTowardSource(layer, source, Rect(1, 1, 1, 3), 1.0f, &idle, &silent, 0.2);
  EXPECT_EQ(AllSamples(layer), before);
  EXPECT_EQ(idle.polls, 0);
  EXPECT_TRUE(silent.values.empty());

  // The gradient reports its two passes into the two halves.
  const auto field = Field<unsigned short>(Rect(0, 0, 3, 1), {0, 0, 32768});
  const auto weight = Uniform<unsigned short>(PixelFormat::RGB(), r, {0, 0, 0});
  SingleChannelImage<float> out(r);
  CountingAbort abort;
  RecordingProgress progress;
  ComputeMaskedGradientMagnitude(field, out, weight, &abort, &progress, 0.0f, true);
  // Two passes over three output rows make six polls. The first pass reports up to 0.5 and the
  // second carries on from there to 1.
  EXPECT_EQ(abort.polls, 6);
  const std::vector<double> halves = {1.0 / 6, 2.0 / 6, 0.5, 0.5 + 1.0 / 6, 0.5 + 2.0 / 6, 1.0};
  ASSERT_EQ(progress.values.size(), halves.size());
  for (size_t i = 0; i < halves.size(); ++i) EXPECT_DOUBLE_EQ(progress.values[i], halves[i]);
  // A null progress sink must be accepted next to a live tester.
  ComputeMaskedGradientMagnitude(field, out, weight, &abort, nullptr, 0.0f, true);
}

// The 8-bit and 16-bit blends of one picture agree within 1 in 8 bits.
// Without an abort tester or a progress sink the steps paint what they
// paint with them.
TYPED_TEST(PhotorealismTest, WithoutATesterOrASinkTheStepsRunAsWithThem) {
  using T = TypeParam;
  const int F = kFull<T>;
  const Rect r(0, 0, 3, 2);
  const auto source = Uniform<T>(PixelFormat::RGB(), r, {F, F / 3, 0});
  const auto grey = Uniform<T>(kGrey, r, {F / 4});
  const auto luminance = Field<unsigned short>(Rect(0, 0, 1, 1), {9000});
  SingleChannelImage<T> paper(r);
  paper.Fill(T(F / 3), r);
  using Run = std::function<void(Image<T>&, AbortTester*, ProgressUpdateSink*)>;
  // The layer is a parameter here, unlike in the polling test, so that one step can run on two
  // separate images.
  const struct { const char* what; Run run; } cases[] = {
      {"BlendTowardSource", [&](Image<T>& l, AbortTester* a, auto* s) { BlendTowardSource(l, source, r, 0.5f, a, s, 0.2); }},
      {"ApplySketchPhotorealism",
       [&](Image<T>& l, AbortTester* a, auto* s) { ApplySketchPhotorealism(l, luminance, grey, a, s, 0.5); }},
      {"ApplyPencilPhotorealism",
       [&](Image<T>& l, AbortTester* a, auto* s) { ApplyPencilPhotorealism(l, source, a, s, 0.5); }},
      {"ApplyPaperGrain", [&](Image<T>& l, AbortTester* a, auto* s) { ApplyPaperGrain(l, paper, 0.5f, 3, a, s); }},
  };
  for (const auto& c : cases) {
    // Both images start from the same samples, because a second run on the first image would begin
    // with its result.
    auto live = Uniform<T>(kPremultipliedRgba, r, {F / 2, F / 5, F / 7, F});
    auto bare = Uniform<T>(kPremultipliedRgba, r, {F / 2, F / 5, F / 7, F});
    CountingAbort abort;
    RecordingProgress progress;
    c.run(live, &abort, &progress);
    // Leaving out both pointers may change the reporting but not one sample.
    c.run(bare, nullptr, nullptr);
    EXPECT_EQ(AllSamples(bare), AllSamples(live)) << c.what;
  }
}

TEST(PhotorealismDepthTest, BlendTowardSourceAgreesAcrossDepths) {
  const auto picture = MakeSamplePicture8(96, 64);
  const Rect r = picture->GetRect();
  Image<unsigned char> layer(PixelFormat::RGBA(), r);
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      // The layer is the picture turned by 180 degrees with its channels rotated, so blending
      // toward the picture changes real colours. The alpha pattern sweeps through the 8-bit range
      // to cover clear, partial and nearly opaque pixels.
      const unsigned char* q = picture->PixelAddress(r.right - 1 - x, r.bottom - 1 - y);
      Set(layer, x, y, {q[1], q[2], q[0], (x * 7 + y * 3) % 256});
    }
  // Premultiplying happens in 8 bits, before the widening below, so both depths start from the
  // same rounded samples.
  PremultiplyImage(layer);
  Image<unsigned short> picture16(picture->format, r);
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      for (int k = 0; k < 3; ++k) picture16.PixelAddress(x, y)[k] = To16Bit(picture->PixelAddress(x, y)[k]);

  for (float amount : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
    // Each amount gets fresh copies, as the blend would otherwise build on the previous result.
    Image<unsigned char> eight(layer.format, r);
    Image<unsigned short> sixteen(layer.format, r);
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        for (int k = 0; k < 4; ++k) {
          eight.PixelAddress(x, y)[k] = layer.PixelAddress(x, y)[k];
          sixteen.PixelAddress(x, y)[k] = To16Bit(layer.PixelAddress(x, y)[k]);
        }
    DummyAbortTester abort;
    BlendTowardSource(eight, *picture, r, amount, &abort, nullptr, 0.2);
    BlendTowardSource(sixteen, picture16, r, amount, &abort, nullptr, 0.2);
    // The largest difference over all samples is kept and checked once, which gives one message
    // per amount instead of one per sample.
    int worst = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        for (int k = 0; k < 4; ++k)
          worst = std::max(worst, std::abs(To8Bit(sixteen.PixelAddress(x, y)[k]) - eight.PixelAddress(x, y)[k]));
    EXPECT_LE(worst, 1) << "amount " << amount;
    // Amount 0 must return the 8-bit layer bit for bit; the tolerance of 1 does not apply there.
    if (amount == 0.0f) {
      EXPECT_EQ(AllSamples(eight), AllSamples(layer));
    }
  }
}

}  // namespace
