/*
 * Runs the blur on whole pictures and checks what it leaves: the shape and error of the response,
 * edges, range, rounding, pixels written, progress and aborts. Local helpers build a field from a
 * function of x and y, copy it and blur it through a plan; other tests go through the entry points
 * for packed images, single channels and line masks. Expected values come from a direct Gaussian
 * sum, from known moments or constants, or from a second route that must agree. Random fields use
 * fixed seeds, so a failure can be repeated.
 */
#include "paint/analysis/blur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iostream>
#include <random>
#include <thread>
#include <vector>

#include "image/bit_depth.h"
#include "image/sample_picture.h"
#include "paint/analysis/blur_plan.h"
#include "paint/analysis/blur_test_levels.h"

namespace {

// With the default plan these cover no visible blur (0.005), the full rate (1 and 2.7) and
// decimation by 2, 4 and 32 (3, 10 and 50).
const float kTableSigmas[] = {0.005f, 1.0f, 2.7f, 3.0f, 10.0f, 50.0f};

// Keeps the reports in the order they arrive, so tests can look at the first, the last, their
// order and their number.
struct RecordingSink : ProgressUpdateSink {
  void SetProgress(double fraction) override { reports.push_back(fraction); }
  std::vector<double> reports;
};

// Throws from the given poll on (counting from 1).
struct AbortFromPoll : AbortTester {
  explicit AbortFromPoll(int poll) : abortAt(poll) {}
  // Answers false, so the abort comes from ThrowIfAborted alone, and polls counts calls of that
  // method and no others.
  bool IsAborted() override { return false; }
  void ThrowIfAborted() override {
    // The count goes up before the comparison, so after a blur has been stopped polls equals
    // abortAt.
    if (++polls >= abortAt) throw RenderAbortException();
  }
  int abortAt;
  int polls = 0;
};

// Calls value row by row from left to right. That order matters for RandomValues, which ignores
// the coordinates and hands out the next number. For integer samples the conversion to T cuts off
// the fraction.
template <typename T>
SingleChannelImage<T> MakeField(const Rect& r, const std::function<double(int x, int y)>& value) {
  SingleChannelImage<T> image(r);
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) image.At(x, y) = T(value(x, y));
  return image;
}

// Makes a second image with storage of its own, so blurring the one leaves the other as a
// reference.
template <typename T>
SingleChannelImage<T> Copy(const SingleChannelImage<T>& image) {
  SingleChannelImage<T> copy(image.GetRect());
  copy.CopyFrom(image);
  return copy;
}

// Builds the plan without a direct sigma, so the default threshold holds whatever T is. At sigma 3
// an integer image is therefore decimated by 2 here, though a plan built with
// DirectBlurSigma<unsigned short>() would keep the full rate. Tests rely on this to send integer
// samples down the reduced route.
template <typename T>
void Blur(SingleChannelImage<T>& image, float sx, float sy, const Rect& bounds, int edgeMode = 1,
          AbortTester* abort = nullptr, ProgressUpdateSink* sink = nullptr, double from = 0,
          double to = 1) {
  BlurPlan plan;
  plan.Build(sx, sy, bounds, edgeMode);
  plan.Apply(image, abort, sink, from, to);
}

std::function<double(int, int)> RandomValues(double maximum, unsigned seed) {
  // The generator is held by shared_ptr because std::function copies its target: copies of the
  // returned function go on drawing from one sequence. Two fields are equal when each gets a fresh
  // function with the same seed and they are filled in the same order.
  auto rng = std::make_shared<std::mt19937>(seed);
  return [rng, maximum](int, int) {
    return std::uniform_real_distribution<double>(0, maximum)(*rng);
  };
}

// Total weight, centre and variance of an image read as a distribution of mass over its pixels.
struct Moments {
  double sum = 0, mx = 0, my = 0, vx = 0, vy = 0;
};

// Takes two passes, because the variance is measured around the centre and that is known only
// after the first. Weights of 0.5 at x = 2 and x = 4 give mx = 3 and vx = 1. The sum must not be
// zero, as both passes divide by it.
Moments MomentsOf(const SingleChannelImage<float>& image) {
  Moments m;
  const Rect& r = image.GetRect();
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const double v = image.At(x, y);
      m.sum += v;
      m.mx += v * x;
      m.my += v * y;
    }
  m.mx /= m.sum;
  m.my /= m.sum;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const double v = image.At(x, y);
      m.vx += v * (x - m.mx) * (x - m.mx);
      m.vy += v * (y - m.my) * (y - m.my);
    }
  m.vx /= m.sum;
  m.vy /= m.sum;
  return m;
}

// An impulse at every phase of both factors keeps its weight, its place and
// the requested variance per axis. The pre-filter is cut at 3p, so its f
// phases do not carry exactly 1/f each: a single phase's weight and centre
// wander a little, while their mean over all phases is exact.
TEST(BlurTest, ImpulseResponseIsTheRequestedGaussian) {
  struct Case {
    float sx, sy;
    // The tolerances are widest at sigma 50, whose factor of 32 gives the most phases for the
    // weight to wander over.
    double phaseSum, phaseCentre;  // per-phase tolerances
  };
  const Case cases[] = {{1, 1, 1e-4, 0.02},     {2.7f, 2.7f, 1e-4, 0.02}, {3, 3, 3e-3, 0.02},
                        {10, 10, 3e-3, 0.02},   {50, 50, 2e-2, 0.3},      {10, 1, 3e-3, 0.02},
                        {1, 10, 3e-3, 0.02}};
  for (const Case& c : cases) {
    const float sx = c.sx, sy = c.sy;
    BlurPlan plan;
    const int reach = std::max(BlurSupportRadius(sx), BlurSupportRadius(sy));
    // Leaves room for the whole response, so that edge handling plays no part. At sigma 50 the
    // reach is 317 and the size 762, so the image runs from -381 to 381; the impulse at phase 31
    // spreads to 348 at most.
    const int size = 2 * reach + 128;
    const Rect r(-size / 2, -size / 2, size - size / 2, size - size / 2);
    plan.Build(sx, sy, r, 1);
    // The larger factor takes in the phases of both axes: for sigmas 10 and 1 that is 4 impulses,
    // although Y has a single phase.
    const int f = std::max(plan.preX.factor, plan.preY.factor);
    double sumOfSums = 0, sumOfOffsets = 0;
    for (int p = 0; p < f; ++p) {
      SingleChannelImage<float> image(r);
      image.Fill(0.0f, r);
      // The impulse moves along the diagonal, so one run tests phase p on X and on Y together.
      image.At(p, p) = 1.0f;
      plan.Apply(image, nullptr, nullptr, 0, 1);
      const Moments m = MomentsOf(image);
      SCOPED_TRACE(testing::Message() << "sigma " << sx << "," << sy << " phase " << p);
      EXPECT_NEAR(m.sum, 1.0, c.phaseSum);
      EXPECT_NEAR(m.mx, p, c.phaseCentre);
      EXPECT_NEAR(m.my, p, c.phaseCentre);
      // The variance may be off by 5 percent: at sigma 10 it has to lie between 95 and 105.
      EXPECT_NEAR(m.vx, double(sx) * sx, 0.05 * sx * sx);
      EXPECT_NEAR(m.vy, double(sy) * sy, 0.05 * sy * sy);
      sumOfSums += m.sum;
      // Each offset is weighted by the sum of its phase, because a phase that carries more weight
      // also shifts the average more.
      sumOfOffsets += m.sum * (m.mx - p + m.my - p);
    }
    EXPECT_NEAR(sumOfSums / f, 1.0, 1e-4) << "sigma " << sx << "," << sy;
    EXPECT_NEAR(sumOfOffsets / sumOfSums, 0.0, 0.02) << "sigma " << sx << "," << sy;
  }
}

// Not a pass/fail bound: records how far the multirate blur is from the
// exact Gaussian on white noise, the hardest input for its pre-filter.
TEST(BlurTest, ErrorAgainstADirectGaussian) {
  const Rect r(0, 0, 240, 180);
  const auto noise = MakeField<float>(r, RandomValues(1.0, 11));
  for (float sigma : {1.0f, 2.7f, 3.0f, 10.0f, 50.0f}) {
    // Six sigmas on either side leave out a negligible tail, so the direct sum can stand for the
    // exact Gaussian. At sigma 50 that is 300 samples each way, more than the image holds, which
    // the clamping below takes care of.
    const int rad = int(std::ceil(6 * sigma));
    std::vector<double> k(size_t(2 * rad + 1));
    double ksum = 0;
    for (int i = -rad; i <= rad; ++i) ksum += k[size_t(i + rad)] = std::exp(-0.5 * i * i / (double(sigma) * sigma));
    for (double& w : k) w /= ksum;
    // The Gaussian is separable, so the reference is summed along the rows first and then down the
    // columns of that result, in double so that its own rounding does not count.
    std::vector<double> rows(size_t(r.Area())), exact(size_t(r.Area()));
    const int w = r.Width(), h = r.Height();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        double s = 0;
        // Clamping the position repeats the edge pixel outwards, which is what edge mode 1 stands
        // for.
        for (int i = -rad; i <= rad; ++i) s += k[size_t(i + rad)] * noise.At(std::clamp(x + i, 0, w - 1), y);
        rows[size_t(y * w + x)] = s;
      }
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        double s = 0;
        for (int i = -rad; i <= rad; ++i) s += k[size_t(i + rad)] * rows[size_t(std::clamp(y + i, 0, h - 1) * w + x)];
        exact[size_t(y * w + x)] = s;
      }
    auto blurred = Copy(noise);
    Blur(blurred, sigma, sigma, r);
    double worst = 0, worstInside = 0;
    // Pixels nearer to an edge than this read extended samples. At sigma 10 the margin is 64 and
    // leaves 112 x 52 pixels; at sigma 50 it is 317 and leaves none, so worstInside stays 0 there.
    const int margin = BlurSupportRadius(sigma);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const double e = std::abs(blurred.At(x, y) - exact[size_t(y * w + x)]);
        worst = std::max(worst, e);
        if (x >= margin && y >= margin && x < w - margin && y < h - margin) worstInside = std::max(worstInside, e);
      }
    std::cout << "sigma " << sigma << ": largest error " << worst << " of full scale, " << worstInside << " away from the edges\n";
    // Near the edges the reduced-rate lines repeat their own (pre-filtered)
    // edge sample rather than the edge pixel, which is where most of the
    // difference lies.
    EXPECT_LT(worst, 0.1) << sigma;
    EXPECT_LT(worstInside, 0.005) << sigma;
  }
}

TEST(BlurTest, ConstantImagesStayConstantWithEdgeMode1) {
  // The origin is off zero and the sides are no multiples of the larger factors, so the reduced
  // samples do not line up with the image edges.
  const Rect r(3, -2, 67, 46);
  for (float sigma : kTableSigmas) {
    auto c8 = MakeField<unsigned char>(r, [](int, int) { return 255; });
    // Full scale leaves no room for weights that sum to slightly more than 1: the rounding has to
    // bring the result back to exactly 32768.
    auto c16 = MakeField<unsigned short>(r, [](int, int) { return 32768; });
    auto cf = MakeField<float>(r, [](int, int) { return 0.73; });
    Blur(c8, sigma, sigma, r);
    Blur(c16, sigma, sigma, r);
    Blur(cf, sigma, sigma, r);
    Image<unsigned char> rgb(PixelFormat::RGB(), r);
    rgb.FillRect(Pixel<unsigned char>(PixelFormat::RGB()), r);
    for (int y = r.top; y < r.bottom; ++y)
      std::fill(rgb.PixelAddress(r.left, y), rgb.PixelAddress(r.right, y), 200);
    // BlurImage, BlurChannel and BlurChannelCopy get the same constant input as the plan did, so
    // each entry point has to keep it too.
    BlurImage(rgb, r, sigma, sigma, 1, nullptr, nullptr, 0, 1);
    auto channel = MakeField<unsigned short>(r, [](int, int) { return 32768; });
    BlurChannel(channel, r, sigma, sigma, 1, nullptr, nullptr, 0, 1);
    // Starts at 0 so that a pixel the copying blur left out would show.
    auto copied = MakeField<float>(r, [](int, int) { return 0.0; });
    BlurChannelCopy(sigma, cf, copied, nullptr, nullptr);
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        ASSERT_EQ(c8.At(x, y), 255) << sigma;
        ASSERT_EQ(c16.At(x, y), 32768) << sigma;
        ASSERT_EQ(channel.At(x, y), 32768) << sigma;
        ASSERT_NEAR(cf.At(x, y), 0.73f, 0.73e-6) << sigma;
        // The source cf has been blurred once already, so the rounding of two blurs may add up and
        // the tolerance is doubled.
        ASSERT_NEAR(copied.At(x, y), 0.73f, 0.73e-6 * 2) << sigma;
        for (int c = 0; c < 3; ++c) ASSERT_EQ(rgb.PixelAddress(x, y)[c], 200) << sigma;
      }
  }
}

TEST(BlurTest, EdgeMode0FadesTowardZeroAtTheEdges) {
  const Rect r(0, 0, 64, 64);
  for (float sigma : {2.0f, 3.0f, 10.0f}) {
    auto image = MakeField<float>(r, [](int, int) { return 1.0; });
    Blur(image, sigma, sigma, r, 0);
    EXPECT_GT(image.At(32, 32), 0.99f) << sigma;
    // Outside pixels count as 0 in this mode, so a pixel on an edge keeps about half of the
    // kernel's weight and one in a corner about a quarter. That is why the corner is expected
    // below 0.6 of the edge value, and the middle, at least 3 sigmas from each side, near 1.
    EXPECT_LT(image.At(0, 32), 0.7f) << sigma;
    EXPECT_LT(image.At(0, 0), 0.6f * image.At(0, 32)) << sigma;
    EXPECT_LT(image.At(1, 32), image.At(5, 32)) << sigma;
  }
}

// Pixels alternate between 0 and the maximum, the strongest contrast the format has. At 16 bits
// the maximum 32768 lies inside the type, so an overshoot remains visible as a larger number.
template <typename T>
void ExpectCheckerboardInRange(T maximum) {
  const Rect r(0, 0, 48, 40);
  for (float sigma : kTableSigmas) {
    auto image = MakeField<T>(r, [&](int x, int y) { return (x + y) % 2 ? maximum : 0; });
    Blur(image, sigma, sigma, r);
    Image<T> rgb(PixelFormat::RGB(), r);
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        for (int c = 0; c < 3; ++c) rgb.PixelAddress(x, y)[c] = (x + y + c) % 2 ? maximum : 0;
    // The pattern is shifted by one for each channel, so neighbouring samples of a pixel are
    // opposites and mixing them up would change the picture.
    BlurImage(rgb, r, sigma, sigma, 1, nullptr, nullptr, 0, 1);
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        ASSERT_LE(image.At(x, y), maximum);
        for (int c = 0; c < 3; ++c) ASSERT_LE(rgb.PixelAddress(x, y)[c], maximum);
      }
  }
}

TEST(BlurTest, IntegerResultsStayInRange) {
  ExpectCheckerboardInRange<unsigned char>(255);
  ExpectCheckerboardInRange<unsigned short>(32768);
}

// Which pixels each path rewrites; every other pixel keeps its bytes.
enum class Region { kNone, kAll, kBounds, kBoundsRows };

// Blurs noise and compares it with a copy pixel by pixel. Outside the expected region not a bit
// may change; inside it most pixels must.
template <typename T>
void ExpectWrittenRegion(float sx, float sy, Region region, double maximum) {
  const Rect r(-10, 5, 70, 65);
  // Lies inside the image with a margin on all four sides, so a write beyond any side of the
  // bounds can be seen.
  const Rect bounds(5, 20, 40, 45);
  const auto original = MakeField<T>(r, RandomValues(maximum, 3));
  auto image = Copy(original);
  Blur(image, sx, sy, bounds);
  int64_t changedInside = 0, inside = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const bool inRows = y >= bounds.top && y < bounds.bottom;
      const bool expected = region == Region::kAll ||
                            (region == Region::kBoundsRows && inRows) ||
                            (region == Region::kBounds && bounds.Contains(Point{x, y}));
      // Compares the bytes and not the values, so a float that was merely rewritten as an equal
      // value with other bits, such as -0 for 0, counts as changed.
      const bool changed = std::memcmp(&image.At(x, y), &original.At(x, y), sizeof(T)) != 0;
      inside += expected;
      changedInside += expected && changed;
      if (!expected) {
        ASSERT_FALSE(changed) << "sigma " << sx << "," << sy << " at " << x << "," << y;
      }
    }
  // A blurred sample can come out equal to the old one by chance, so nine tenths are enough: 787
  // of the 875 pixels in the bounds. With no region expected both sides are 0 and the check holds.
  EXPECT_GE(changedInside, inside * 9 / 10) << "sigma " << sx << "," << sy;
}

TEST(BlurTest, EachPathRewritesItsRegionOnly) {
  struct Case {
    float sx, sy;
    Region region;
  };
  // The bounds do not limit a sweep with neither axis decimated, which rewrites the whole image.
  // With only Y decimated the rows of the bounds are rewritten over their full width; once X is
  // decimated the writing stays inside the bounds.
  const Case cases[] = {{0.005f, 0.005f, Region::kNone}, {2, 2, Region::kAll},
                        {10, 1, Region::kBounds},        {1, 10, Region::kBoundsRows},
                        {3, 3, Region::kBounds},         {50, 10, Region::kBounds}};
  for (const Case& c : cases) {
    ExpectWrittenRegion<float>(c.sx, c.sy, c.region, 1.0);
    ExpectWrittenRegion<unsigned short>(c.sx, c.sy, c.region, 32768);
    ExpectWrittenRegion<unsigned char>(c.sx, c.sy, c.region, 255);
  }
}

TEST(BlurTest, SixteenBitWithoutReductionRoundsTheFloatResultHalfUp) {
  const Rect r(0, 0, 40, 30);
  const auto original = MakeField<unsigned short>(r, RandomValues(32768, 5));
  auto image16 = Copy(original);
  auto imageF = MakeField<float>(r, [&](int x, int y) { return original.At(x, y); });
  // The bounds are 2 x 2 pixels, but neither axis is decimated at sigma 2, so the whole image is
  // rewritten and can be compared below.
  Blur(image16, 2, 2, Rect(10, 10, 12, 12));
  Blur(imageF, 2, 2, Rect(10, 10, 12, 12));
  // Half goes up: a float result of 99.5 must give 100 and 99.49 must give 99.
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      ASSERT_EQ(image16.At(x, y), (unsigned short)std::floor(imageF.At(x, y) + 0.5f)) << x << "," << y;
}

TEST(BlurTest, ProgressClimbsFromFromToTo) {
  // One pair for each route: no blur, full rate on both axes, decimation on X alone, on Y alone
  // and on both.
  const std::pair<float, float> paths[] = {{0.005f, 0.005f}, {2, 2}, {10, 1}, {1, 10}, {3, 3}};
  const Rect r(0, 0, 50, 40);
  for (const auto& [sx, sy] : paths) {
    // The depth picks the sample type: 0 is float, 1 is 16 bit and 2 is 8 bit.
    for (int depth = 0; depth < 3; ++depth) {
      RecordingSink sink;
      auto f = MakeField<float>(r, RandomValues(255, 1));
      auto s = MakeField<unsigned short>(r, RandomValues(255, 1));
      auto b = MakeField<unsigned char>(r, RandomValues(255, 1));
      if (depth == 0) Blur(f, sx, sy, r, 1, nullptr, &sink, 0.2, 0.7);
      if (depth == 1) Blur(s, sx, sy, r, 1, nullptr, &sink, 0.2, 0.7);
      if (depth == 2) Blur(b, sx, sy, r, 1, nullptr, &sink, 0.2, 0.7);
      SCOPED_TRACE(testing::Message() << "sigma " << sx << "," << sy << " depth " << depth);
      // The plan reports even when the sigmas are too small to blur, unlike BlurImage, which a
      // later test expects to stay silent then.
      ASSERT_FALSE(sink.reports.empty());
      EXPECT_GE(sink.reports.front(), 0.2);
      EXPECT_TRUE(std::is_sorted(sink.reports.begin(), sink.reports.end()));
      // Compared without tolerance: the last report has to be the given end value itself, not a
      // sum that comes close to it.
      EXPECT_EQ(sink.reports.back(), 0.7);
    }
  }
}

TEST(BlurTest, AnEmptyImageReportsTheEndOnceAndWritesNothing) {
  // Zero wide but four rows high, so emptiness has to be judged by both sides.
  SingleChannelImage<unsigned char> empty(Rect(5, 5, 5, 9));
  RecordingSink sink;
  Blur(empty, 3, 3, Rect(5, 5, 5, 9), 1, nullptr, &sink, 0.25, 0.5);
  EXPECT_EQ(sink.reports, std::vector<double>{0.5});
  Image<unsigned short> image(PixelFormat::RGB(), Rect(0, 0, 0, 4));
  // Nothing is expected of the result; the call just has to return from a packed image without
  // columns.
  BlurImage(image, image.GetRect(), 10, 10, 1, nullptr, nullptr, 0, 1);
}

// Polls of the reduced paths: Decimate start, between its passes, its end,
// after FilterRows, after FilterColumns. An abort raised during FilterColumns
// is seen at poll 5; until the interpolation the image is untouched.
TEST(BlurTest, AbortDuringFilterColumnsLeavesTheImageUntouched) {
  const Rect r(0, 0, 64, 48);
  const auto original = MakeField<unsigned char>(r, RandomValues(255, 9));
  auto image = Copy(original);
  auto floatImage = MakeField<float>(r, RandomValues(1, 9));
  const auto floatOriginal = Copy(floatImage);
  for (int depth = 0; depth < 2; ++depth) {
    AbortFromPoll abort(5);
    RecordingSink sink;
    if (depth == 0)
      EXPECT_THROW(Blur(image, 3, 3, r, 1, &abort, &sink), RenderAbortException);
    else
      EXPECT_THROW(Blur(floatImage, 3, 3, r, 1, &abort, &sink), RenderAbortException);
    // Exactly five polls also shows that the blur did not go on polling after the exception.
    EXPECT_EQ(abort.polls, 5);
    // At sigma 3 on both axes the costs are decimation 9.75, filtering 2.5 and
    // interpolation 15 per pixel.
    const double t1 = 9.75 / 27.25, t2 = (9.75 + 2.5) / 27.25;
    ASSERT_FALSE(sink.reports.empty());
    EXPECT_LE(sink.reports.back(), t2 + 1e-12);
    EXPECT_GT(sink.reports.back(), t1);
  }
  // Compared once both depths have been aborted, since each had an image of its own.
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      ASSERT_EQ(image.At(x, y), original.At(x, y));
      ASSERT_EQ(floatImage.At(x, y), floatOriginal.At(x, y));
    }
}

// Without reduction a float image is its own reduced image: an abort raised
// during FilterRows (seen at poll 3) leaves it blurred along rows only.
// Undecimated, the blur is one sweep down the image: an abort leaves finished
// rows above rows it has not touched.
TEST(BlurTest, AbortOnTheFloatPathWithoutReductionLeavesFinishedRowsAboveUntouchedOnes) {
  const Rect r(0, 0, 40, 70);
  const auto original = MakeField<float>(r, RandomValues(1, 4));
  auto image = Copy(original);
  auto blurred = Copy(original);
  // The first poll passes and the second throws, so the sweep gets some rows done before it stops.
  AbortFromPoll abort(2);
  EXPECT_THROW(Blur(image, 2, 2, r, 1, &abort), RenderAbortException);
  Blur(blurred, 2, 2, r);
  auto sameRow = [&](const SingleChannelImage<float>& a, const SingleChannelImage<float>& b,
                     int y) {
    for (int x = r.left; x < r.right; ++x)
      if (a.At(x, y) != b.At(x, y)) return false;
    return true;
  };
  // Finds the first row that does not match the completed blur. It has to be neither the first row
  // nor past the last, and from it downwards the picture must still hold its old values.
  int y = r.top;
  while (y < r.bottom && sameRow(image, blurred, y)) ++y;
  EXPECT_GT(y, r.top);
  EXPECT_LT(y, r.bottom);
  for (; y < r.bottom; ++y) EXPECT_TRUE(sameRow(image, original, y)) << y;
}

// Fills the channels that format has, alpha included, from a function of position and channel. The
// value is cut to a byte, so callers keep it within 0 to 255.
Image<unsigned char> MakeRgb(const Rect& r, const PixelFormat& format,
                             const std::function<int(int x, int y, int c)>& value) {
  Image<unsigned char> image(format, r);
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      for (int c = 0; c < format.totalChannels; ++c)
        image.PixelAddress(x, y)[c] = (unsigned char)value(x, y, c);
  return image;
}

// Compares row by row over the pixels themselves and leaves out padding at the row ends. Both
// images must have the same rectangle and format, as the size and stride are taken from a.
bool SamePixels(const Image<unsigned char>& a, const Image<unsigned char>& b) {
  const Rect& r = a.GetRect();
  for (int y = r.top; y < r.bottom; ++y)
    if (std::memcmp(a.PixelAddress(r.left, y), b.PixelAddress(r.left, y),
                    size_t(r.Width()) * size_t(a.pixelStride)) != 0)
      return false;
  return true;
}

TEST(BlurTest, BlurImageSkipsTinySigmasAndBlursEachAxisOnItsOwn) {
  const Rect r(0, 0, 30, 20);
  // Depends on x and the channel but not on y: neighbouring columns differ by 37 modulo 256 while
  // each column is constant.
  auto stripes = [](int x, int, int c) { return (x * 37 + c * 11) % 256; };
  const auto vertical = MakeRgb(r, PixelFormat::RGB(), stripes);
  const auto horizontal = MakeRgb(r, PixelFormat::RGB(), [&](int x, int y, int c) { return stripes(y, x, c); });
  auto image = MakeRgb(r, PixelFormat::RGB(), stripes);
  RecordingSink sink;
  BlurImage(image, r, 0.009f, 0.009f, 1, nullptr, &sink, 0, 1);
  EXPECT_TRUE(SamePixels(image, vertical));
  // With both sigmas under the limit BlurImage does nothing and gives no report either, not even
  // the end value.
  EXPECT_TRUE(sink.reports.empty());
  // sigmaX 0.009 leaves rows alone: vertical stripes do not vary down a column.
  BlurImage(image, r, 0.009f, 2, 1, nullptr, nullptr, 0, 1);
  EXPECT_TRUE(SamePixels(image, vertical));
  auto across = MakeRgb(r, PixelFormat::RGB(), [&](int x, int y, int c) { return stripes(y, x, c); });
  // The same call on stripes that do vary down a column has to change them. Without this the check
  // above would also pass if Y were not blurred.
  BlurImage(across, r, 0.009f, 2, 1, nullptr, nullptr, 0, 1);
  EXPECT_FALSE(SamePixels(across, horizontal));
}

// BlurImage blurs each channel where it lies; it must give what copying the
// channel into a float plane, blurring that and rounding back would.
TEST(BlurTest, BlurImageMatchesTheFloatPlaneRoute) {
  const auto picture = MakeSamplePicture16(90, 70);
  const Rect& r = picture->GetRect();
  const Rect bounds(10, 12, 61, 50);
  // No sigma lies between 2.7324 and 5.4646. There a plan for integer samples keeps the full rate
  // while the float plan decimates by 2, so the two routes could not be expected to agree bit for
  // bit.
  const std::pair<float, float> paths[] = {{2, 2}, {10, 1}, {1, 10}, {6, 6}, {12, 40}};
  for (const auto& [sx, sy] : paths) {
    Image<unsigned short> image(picture->format, r);
    image.CopyFrom(*picture);
    BlurImage(image, bounds, sx, sy, 1, nullptr, nullptr, 0, 1);
    for (int c = 0; c < 3; ++c) {
      // Blurred as float with the same bounds, then rounded half up. The comparison covers the
      // whole rectangle, so pixels outside the bounds must agree as well.
      auto plane = MakeField<float>(r, [&](int x, int y) { return picture->PixelAddress(x, y)[c]; });
      Blur(plane, sx, sy, bounds);
      for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
          ASSERT_EQ(image.PixelAddress(x, y)[c], (unsigned short)std::floor(plane.At(x, y) + 0.5f))
              << "sigma " << sx << "," << sy << " channel " << c << " at " << x << "," << y;
    }
  }
}

// Packed pixels are blurred all channels at once when no axis or both are
// decimated, and then report once; otherwise each channel reports in turn.
TEST(BlurTest, BlurImageTreatsAlphaAsAChannelAndReportsOncePerSweep) {
  struct Case {
    float sigmaX, sigmaY;
    int sweeps;
  };
  // Sigma 7 decimates and 1 and 2 do not, so the first two pairs take one sweep for the whole
  // pixel and the mixed ones take four, one for each channel of RGBA.
  const Case cases[] = {{7, 7, 1}, {1, 2, 1}, {7, 1, 4}, {1, 7, 4}};
  for (const Case& c : cases) {
    const Rect r(0, 0, 40, 30);
    auto image = MakeRgb(r, PixelFormat::RGBA(), [](int x, int y, int) { return (x * x + 7 * y) % 256; });
    RecordingSink sink;
    BlurImage(image, r, c.sigmaX, c.sigmaY, 1, nullptr, &sink, 0.1, 0.6);
    int ends = 0, restarts = 0;
    for (size_t i = 0; i < sink.reports.size(); ++i) {
      ends += sink.reports[i] == 0.6;
      // A drop in the reports marks the start of a further sweep. Four sweeps from 0.1 to 0.6
      // reach the end four times and fall back three times.
      restarts += i > 0 && sink.reports[i] < sink.reports[i - 1];
    }
    EXPECT_EQ(ends, c.sweeps) << c.sigmaX << "," << c.sigmaY;
    EXPECT_EQ(restarts, c.sweeps - 1) << c.sigmaX << "," << c.sigmaY;
    // The value given to MakeRgb ignores the channel, so the four channels start equal and equal
    // treatment must keep them equal, alpha too.
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        for (int ch = 1; ch < 4; ++ch) ASSERT_EQ(image.PixelAddress(x, y)[ch], image.PixelAddress(x, y)[0]);
  }
}

TEST(BlurTest, BlurChannelCopyWithoutSigmaCopiesTheOverlapOnly) {
  // The value tells its own position, so a shifted copy would show: the pixel at (7, 8) holds 87.
  const auto source = MakeField<float>(Rect(0, 0, 10, 10), [](int x, int y) { return x + 10 * y; });
  // The rectangles share x and y from 5 to 9. The -1 elsewhere cannot come from the source, so it
  // shows the pixels that were left alone.
  auto target = MakeField<float>(Rect(5, 5, 15, 15), [](int, int) { return -1; });
  RecordingSink sink;
  BlurChannelCopy(0, source, target, nullptr, &sink);
  EXPECT_TRUE(sink.reports.empty());
  for (int y = 5; y < 15; ++y)
    for (int x = 5; x < 15; ++x)
      ASSERT_EQ(target.At(x, y), x < 10 && y < 10 ? float(x + 10 * y) : -1.0f) << x << "," << y;
}

// BlurImageFrom must give what copying the source into the target and
// blurring it there gives, the progress reports included, whichever way it
// takes: 8-bit sweeps without decimation read the source straight.
template <typename T>
void ExpectBlurFromMatchesCopyAndBlur(int full) {
  struct Case {
    PixelFormat source, target;
    float sigmaX, sigmaY;
    int edgeMode;
    Rect targetRect;
  };
  const Rect whole(0, 0, 57, 41);
  const PixelFormat grey = PixelFormat::OneChannel(), rgb = PixelFormat::RGB(), rgba = PixelFormat::RGBA();
  const Case cases[] = {
      {rgb, rgb, 0.5f, 0.5f, 1, Rect(5, 7, 50, 33)},     // undecimated, margins all round
      {rgb, rgb, 1.0f, 1.0f, 0, Rect(0, 3, 57, 30)},     // edges filled with 0
      {rgba, rgba, 2.0f, 0.7f, 1, Rect(9, 0, 40, 41)},   // alpha blurred as a channel
      {grey, grey, 0.005f, 1.5f, 1, Rect(2, 2, 30, 20)}, // along Y only
      {rgb, rgb, 0.004f, 0.004f, 1, Rect(3, 4, 20, 30)}, // no blur: the copy alone
      {rgb, rgb, 6.0f, 6.0f, 1, Rect(4, 4, 50, 37)},     // decimated: copied first
      {rgba, rgb, 1.0f, 1.0f, 1, Rect(4, 4, 50, 37)},    // formats differ: copied first
      {rgb, rgb, 1.0f, 1.0f, 1, Rect(40, 30, 70, 50)},   // reaching past the source
  };
  blur_test::AtEachLevel restore;
  for (BlurVectorLevel level : restore.Levels()) {
    SetBlurVectorLevel(level);
    for (const Case& c : cases) {
      Image<T> source(c.source, whole);
      // Seeded anew for each case, so a case sees the same source at each vector level.
      std::mt19937 rng(7);
      for (int y = whole.top; y < whole.bottom; ++y)
        for (int x = whole.left; x < whole.right; ++x)
          for (int ch = 0; ch < c.source.totalChannels; ++ch)
            source.PixelAddress(x, y)[ch] = T(std::uniform_int_distribution<int>(0, full)(rng));
      auto blank = [&] {
        Image<T> image(c.target, c.targetRect);
        // A filler of 85 or 10922 gives both targets the same known content. It matters in the
        // last case, where columns from 57 and rows from 41 have no source pixel to copy.
        for (int y = c.targetRect.top; y < c.targetRect.bottom; ++y)
          std::fill_n(image.PixelAddress(c.targetRect.left, y), c.targetRect.Width() * image.pixelStride, T(full / 3));
        return image;
      };
      Image<T> expected = blank(), got = blank();
      RecordingSink expectedSink, gotSink;
      // Inset by 3 on each side, so the target has a margin outside the bounds. What the copy and
      // the blur leave there is compared as well, because the check below runs over whole rows of
      // the target.
      const Rect bounds = c.targetRect.Inflated(-3);
      expected.CopyFrom(source, c.targetRect);
      // The reference route: the copy made above is blurred in place. The next call gets a target
      // that still holds the filler, and must bring in the source pixels by itself.
      BlurImage<T>(expected, bounds, c.sigmaX, c.sigmaY, c.edgeMode, nullptr, &expectedSink, 0.2, 0.7);
      BlurImageFrom<T>(source, got, bounds, c.sigmaX, c.sigmaY, c.edgeMode, nullptr, &gotSink, 0.2, 0.7);
      const Rect& r = c.targetRect;
      for (int y = r.top; y < r.bottom; ++y)
        ASSERT_EQ(std::memcmp(got.PixelAddress(r.left, y), expected.PixelAddress(r.left, y),
                              size_t(r.Width()) * size_t(got.pixelStride) * sizeof(T)),
                  0)
            << "sigma " << c.sigmaX << "," << c.sigmaY << " row " << y << " level " << int(level);
      // The two lists must agree in length and in each value, so neither route may add a report
      // for its copying.
      EXPECT_EQ(gotSink.reports, expectedSink.reports) << "sigma " << c.sigmaX << "," << c.sigmaY;
    }
  }
}

TEST(BlurTest, BlurImageFromGivesTheCopyBlurredInPlace) {
  ExpectBlurFromMatchesCopyAndBlur<unsigned char>(255);
  ExpectBlurFromMatchesCopyAndBlur<unsigned short>(32768);
}

template <typename T>
void ExpectLineMask(T full) {
  const Rect r(0, 0, 40, 30);
  const auto noise = MakeField<unsigned short>(r, RandomValues(32768, 2));
  SingleChannelImage<T> target(r);
  // A sigma of 0.005 leaves no visible blur, so no pixel stands out from its surroundings and even
  // noise has to give full scale everywhere.
  ExtractLineMask<T>(target, noise, 0.005, 0.99, T(0), nullptr, nullptr);
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) ASSERT_EQ(target.At(x, y), full);
  // One column of 0 on a full-scale ground. Blurring at sigma 2 leaves a bright average around the
  // column, so it counts as dark, while its neighbours at x = 19 and 21 must stay at full scale.
  const auto line = MakeField<unsigned short>(r, [](int x, int) { return x == 20 ? 0 : 32768; });
  RecordingSink sink;
  ExtractLineMask<T>(target, line, 2, 0.9, T(0), nullptr, &sink);
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) ASSERT_EQ(target.At(x, y), x == 20 ? 0 : full) << x;
  EXPECT_TRUE(std::is_sorted(sink.reports.begin(), sink.reports.end()));
}

TEST(BlurTest, LineMaskMarksDarkLinesAndNothingElse) {
  ExpectLineMask<unsigned char>(255);
  ExpectLineMask<unsigned short>(32768);
}

// A mask cut from a larger one, its blur reading the field as far as the
// blur reaches, is the larger one's inside the cut's edge smoothing; at the
// full rate and decimated, in both depths.
template <typename T>
void ExpectCutLineMaskAsTheWhole() {
  const Rect whole(0, 0, 240, 180);
  const auto field = MakeField<unsigned short>(whole, RandomValues(32768, 7));
  const Rect cut(70, 55, 130, 100);
  for (const double sigma : {1.5, 4.0, 9.0, 30.0}) {
    SingleChannelImage<T> wide(whole);
    // The reference mask is made from the whole field without a reading rectangle.
    ExtractLineMask<T>(wide, field, sigma, 0.95, T(0), nullptr, nullptr);
    SingleChannelImage<T> part(cut);
    // The part of the field the blur may read, wider than the target by the reach of the blur and
    // clipped to the field. Were it only as large as the cut, the blur would extend the cut's edge
    // where the whole mask reads real samples.
    const Rect read = cut.Inflated(BlurSupportRadius(float(sigma))).Intersected(whole);
    ExtractLineMask<T>(part, field, sigma, 0.95, T(0), nullptr, nullptr, &read);
    // Leaves out a border of 3 pixels, where the smoothing of the mask still feels the edge of the
    // cut; x from 73 to 126 and y from 58 to 96 are compared.
    const Rect settled = cut.Inflated(-3);
    for (int y = settled.top; y < settled.bottom; ++y)
      for (int x = settled.left; x < settled.right; ++x)
        ASSERT_EQ(part.At(x, y), wide.At(x, y)) << "sigma " << sigma << " at " << x << "," << y;
  }
}

TEST(BlurTest, ALineMaskCutFromALargerOneKeepsItsValues) {
  ExpectCutLineMaskAsTheWhole<unsigned char>();
  ExpectCutLineMaskAsTheWhole<unsigned short>();
}

TEST(BlurTest, EightAndSixteenBitBlursAgree) {
  const auto picture8 = MakeSamplePicture8(320, 240);
  const Rect& r = picture8->GetRect();
  for (float sigma : {1.0f, 3.0f, 10.0f, 50.0f}) {
    Image<unsigned char> blurred8(picture8->format, r);
    blurred8.CopyFrom(*picture8);
    Image<unsigned short> blurred16(picture8->format, r);
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        for (int c = 0; c < picture8->format.totalChannels; ++c)
          blurred16.PixelAddress(x, y)[c] = To16Bit(picture8->PixelAddress(x, y)[c]);
    BlurImage(blurred8, r, sigma, sigma, 1, nullptr, nullptr, 0, 1);
    BlurImage(blurred16, r, sigma, sigma, 1, nullptr, nullptr, 0, 1);
    int worst = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        for (int c = 0; c < picture8->format.totalChannels; ++c)
          worst = std::max(worst, std::abs(int(To8Bit(blurred16.PixelAddress(x, y)[c])) -
                                           int(blurred8.PixelAddress(x, y)[c])));
    // One step of 8 bits is allowed because the routes round at different scales: a value close to
    // a half may go up in one and down in the other.
    EXPECT_LE(worst, 1) << sigma;
  }
}

TEST(BlurTest, ResultsAreIdenticalAcrossRunsAndThreads) {
  const auto picture = MakeSamplePicture16(200, 150);
  const Rect& r = picture->GetRect();
  // Each call makes an image of its own and only reads the shared picture, so the threads share no
  // pixels they write.
  auto blurredCopy = [&]() {
    auto image = std::make_unique<Image<unsigned short>>(picture->format, r);
    image->CopyFrom(*picture);
    BlurImage(*image, r, 7, 7, 1, nullptr, nullptr, 0, 1);
    return image;
  };
  const auto reference = blurredCopy();
  // Sized before the threads start: each thread holds a reference to its element, and a vector
  // that grew would move them.
  std::vector<std::unique_ptr<Image<unsigned short>>> results(8);
  std::vector<std::thread> threads;
  for (auto& result : results) threads.emplace_back([&result, &blurredCopy] { result = blurredCopy(); });
  // The results may be read only after the threads that write them have ended.
  for (auto& t : threads) t.join();
  // pixelStride counts samples, so the factor 2 turns the count into bytes for 16-bit samples.
  const size_t rowBytes = size_t(r.Width()) * size_t(picture->pixelStride) * 2;
  for (const auto& result : results)
    for (int y = r.top; y < r.bottom; ++y)
      ASSERT_EQ(std::memcmp(result->PixelAddress(r.left, y), reference->PixelAddress(r.left, y), rowBytes), 0);
}

// A piece blurred with bounds of its own, over the picture around it as far
// as the blur reads, gets the values the whole picture's blur has there: the
// reduced samples its edges reach are made from the picture, never from an
// edge extended at the piece.
template <typename T>
void ExpectPiecesMatchTheWhole(double full) {
  const Rect whole(0, 0, 700, 600);
  Image<T> picture(PixelFormat(kColorModelGray, 1, false, 1, 1), whole);
  std::mt19937 rng(12345);
  for (int y = whole.top; y < whole.bottom; ++y)
    for (int x = whole.left; x < whole.right; ++x)
      picture.PixelAddress(x, y)[0] = T(std::uniform_int_distribution<int>(0, int(full))(rng));
  // The left and top edges fall on different phases of a factor of 4: 200 is a multiple, 201 and
  // 157 leave 1, 250 and 150 leave 2. A lattice that started at the piece and not at 0 would give
  // other values.
  const Rect pieces[] = {Rect(200, 150, 420, 371), Rect(201, 157, 333, 300), Rect(250, 200, 480, 415)};
  // From just above the first decimation threshold of 2.7324 to well above 5.4647, where the
  // factor becomes 4.
  for (const float sigma : {2.75f, 2.8f, 3.2f, 4.5f, 6.0f, 8.5f}) {
    Image<T> reference(picture.format, whole);
    reference.CopyFrom(picture);
    BlurImage<T>(reference, whole, sigma, sigma, 1, nullptr, nullptr, 0, 1);
    for (const Rect& piece : pieces) {
      // The part holds the piece and as much of the picture around it as the blur reads, clipped
      // to the picture. With a smaller margin the blur would extend the part's edge and the values
      // near the piece's border would change.
      Image<T> part(picture.format, piece.Inflated(BlurSupportRadius(sigma)).Intersected(whole));
      part.CopyFrom(picture);
      // The bounds are the piece and not the whole part, and the comparison is limited to it as
      // well: the margin serves for reading.
      BlurImage<T>(part, piece, sigma, sigma, 1, nullptr, nullptr, 0, 1);
      for (int y = piece.top; y < piece.bottom; ++y)
        for (int x = piece.left; x < piece.right; ++x)
          ASSERT_EQ(part.PixelAddress(x, y)[0], reference.PixelAddress(x, y)[0])
              << "sigma " << sigma << " at " << x << "," << y;
    }
  }
}

TEST(BlurTest, APieceGetsTheWholePicturesValues) {
  ExpectPiecesMatchTheWhole<unsigned short>(32768);
  ExpectPiecesMatchTheWhole<unsigned char>(255);
}

TEST(BlurTest, HostileSigmasNeitherHangNorMisbehave) {
  const Rect r(0, 0, 8, 6);
  // Values lie from 40 to 139, away from both ends of the byte range, so results that leave the
  // range can be told apart below.
  const auto original = MakeRgb(r, PixelFormat::RGB(), [](int x, int y, int c) { return 40 + (x * 13 + y * 7 + c) % 100; });
  // Both count as a sigma of 0, so the picture must come back unchanged.
  for (float sigma : {std::nanf(""), -1.0f}) {
    auto image = MakeRgb(r, PixelFormat::RGB(), [&](int x, int y, int c) { return original.PixelAddress(x, y)[c]; });
    BlurImage(image, r, sigma, sigma, 1, nullptr, nullptr, 0, 1);
    EXPECT_TRUE(SamePixels(image, original)) << sigma;
  }
  // Both are cut down to the largest sigma the plan accepts, far wider than the 8 x 6 picture, so
  // nearly the whole kernel reads extended edge pixels.
  for (float sigma : {1e12f, 1e30f}) {
    auto image = MakeRgb(r, PixelFormat::RGB(), [&](int x, int y, int c) { return original.PixelAddress(x, y)[c]; });
    BlurImage(image, r, sigma, sigma, 1, nullptr, nullptr, 0, 1);
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        for (int c = 0; c < 3; ++c) {
          // A weighted mean of values from 40 to 139 stays within them when edge pixels are
          // repeated. A lower result would mean that zeros were mixed in, a higher one that the
          // weights add up to more than 1.
          EXPECT_GE(image.PixelAddress(x, y)[c], 40) << sigma;
          EXPECT_LT(image.PixelAddress(x, y)[c], 140) << sigma;
        }
  }
}

}  // namespace
