#include "paint/analysis/blur_passes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "paint/analysis/blur_vector.h"

namespace {

BlurKernel OneHotKernel(int factor, int length, int hot) {
  BlurKernel k;
  k.factor = factor;
  k.length = length;
  k.taps = std::make_unique<float[]>(size_t(length));
  k.taps[size_t(hot)] = 1.0f;
  return k;
}

template <typename T>
SingleChannelImage<T> MakeField(const Rect& r, const std::function<float(int x, int y)>& value) {
  SingleChannelImage<T> image(r);
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) image.At(x, y) = T(value(x, y));
  return image;
}

TEST(BlurPassesTest, FloorDivisionAndReducedEnd) {
  struct Case {
    int a, f, floorDiv, reducedEnd;
  };
  const Case cases[] = {
      {100, 2, 50, 51}, {99, 2, 49, 50}, {1, 4, 0, 1},   {5, 4, 1, 2},   {8, 4, 2, 3},
      {0, 4, 0, 2},     {-3, 4, -1, 0},  {-4, 4, -1, 1}, {-5, 4, -2, 1}, {-1, 2, -1, 0},
      {7, 1, 7, 7},     {-7, 1, -7, -7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FloorDiv(c.a, c.f), c.floorDiv) << c.a << " / " << c.f;
    EXPECT_EQ(ReducedEnd(c.a, c.f), c.reducedEnd) << "E(" << c.a << ", " << c.f << ")";
  }
}

// Sample X = 50 of a factor-2, radius-6 decimation stands for x = 100 and reads
// x = 94..106; past the last column (99) it sees copies of it, or zeros.
TEST(BlurPassesTest, DecimateRowsReadsAroundEachSampleAndExtendsTheEdge) {
  const auto source = MakeField<unsigned char>(Rect(0, 0, 100, 50), [](int x, int y) {
    return float(1 + x + y % 2);
  });
  for (int edgeMode : {1, 0}) {
    for (int j = 0; j < 13; ++j) {
      const BlurKernel k = OneHotKernel(2, 13, j);
      const FloatPlanePtr out = DecimateRows(source, Rect(0, 0, 100, 50), k, edgeMode, nullptr);
      ASSERT_EQ(out->GetRect(), Rect(0, 0, 51, 50));
      const int x = 94 + j;
      const float expected = x < 100 ? float(1 + x + 1) : (edgeMode == 1 ? 100.0f + 1 : 0.0f);
      EXPECT_EQ(out->At(50, 1), expected) << "tap " << j << " edge mode " << edgeMode;
    }
  }
}

TEST(BlurPassesTest, LatticeIsAnchoredAtZero) {
  const auto source = MakeField<float>(Rect(-8, 0, 8, 1), [](int x, int) { return float(x); });
  const BlurKernel centre = OneHotKernel(4, 9, 4);
  const FloatPlanePtr out = DecimateRows(source, Rect(-3, 0, 5, 1), centre, 1, nullptr);
  EXPECT_EQ(out->GetRect(), Rect(-1, 0, 2, 1));
  EXPECT_EQ(out->At(-1, 0), -4.0f);
  EXPECT_EQ(out->At(1, 0), 4.0f);
}

// A source larger than the area is read beyond the area; only the source's own
// edges are extended.
TEST(BlurPassesTest, DecimationReadsRealPixelsBeyondTheArea) {
  const BlurKernel first = OneHotKernel(2, 13, 0);  // reads 6 samples before
  const BlurKernel last = OneHotKernel(2, 13, 12);  // and 6 after
  auto ramp = [](int x, int y) { return float(1 + x + 100 * y); };
  const auto wide = MakeField<unsigned short>(Rect(0, 0, 40, 40), ramp);
  const auto tight = MakeField<unsigned short>(Rect(10, 10, 20, 20), ramp);
  const Rect area(10, 10, 20, 20);
  EXPECT_EQ(DecimateRows(wide, area, first, 1, nullptr)->At(5, 12), ramp(4, 12));
  EXPECT_EQ(DecimateRows(tight, area, first, 1, nullptr)->At(5, 12), ramp(10, 12));
  EXPECT_EQ(DecimateRows(wide, area, last, 1, nullptr)->At(9, 12), ramp(24, 12));
  EXPECT_EQ(DecimateRows(tight, area, last, 1, nullptr)->At(9, 12), ramp(19, 12));
  EXPECT_EQ(DecimateColumns(wide, area, first, 1, nullptr)->At(12, 5), ramp(12, 4));
  EXPECT_EQ(DecimateColumns(tight, area, first, 1, nullptr)->At(12, 5), ramp(12, 10));
  EXPECT_EQ(DecimateColumns(tight, area, last, 0, nullptr)->At(12, 9), 0.0f);
  EXPECT_EQ(DecimateColumns(wide, area, first, 1, nullptr)->GetRect(), Rect(0, 5, 40, 11));
}

// With f 2 and l 5, x = 6 (phase 0) and x = 7 (phase 1) both weigh reduced
// samples -1..8; phase 0 centres on sample 3, phase 1 half-way to 4.
TEST(BlurPassesTest, InterpolateRowsTakesTheSamplesAroundEachPhase) {
  const auto ramp = MakeField<float>(Rect(-10, 0, 20, 2), [](int x, int) { return float(x); });
  BlurInterpolator oneHot;
  oneHot.phases = 2;
  oneHot.table = std::make_shared<FloatPlane>(Rect(0, 0, 10, 2));
  FloatPlane target(Rect(0, 0, 16, 2));
  for (int k = 0; k < 10; ++k) {
    oneHot.table->Fill(0.0f, oneHot.table->GetRect());
    oneHot.table->At(k, 0) = oneHot.table->At(k, 1) = 1.0f;
    InterpolateRows(ramp, target, Rect(6, 0, 8, 1), oneHot, 1, nullptr);
    EXPECT_EQ(target.At(6, 0), float(k - 1)) << k;
    EXPECT_EQ(target.At(7, 0), float(k - 1)) << k;
  }
  BlurPlan plan;
  plan.Build(3, 3, Rect(), 1);
  ASSERT_EQ(plan.interpX.Width(), 10);
  InterpolateRows(ramp, target, Rect(6, 0, 8, 1), plan.interpX, 1, nullptr);
  EXPECT_NEAR(target.At(6, 0), 3.0f, 1e-3);
  EXPECT_NEAR(target.At(7, 0), 3.5f, 1e-5);
}

// The column passes run as sums of whole rows and the in-place one keeps a
// ring of original rows; each column must still get its own Gaussian sum.
TEST(BlurPassesTest, ColumnPassesMatchAColumnByColumnSum) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> value(0, 1);
  const Rect r(-5, -7, 9, 24);
  const auto field = MakeField<float>(r, [&](int, int) { return value(rng); });
  for (int edgeMode : {1, 0}) {
    for (float sigma : {0.6f, 1.6f, 4.0f}) {
      BlurKernel k;
      k.Build(sigma, 1);
      const int rad = k.Radius();
      FloatPlane blurred(r);
      blurred.CopyFrom(field);
      FilterColumns(blurred, k, edgeMode, nullptr);
      FloatPlane transposedRows(Rect(r.top, r.left, r.bottom, r.right));
      for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) transposedRows.At(y, x) = field.At(x, y);
      FilterRows(transposedRows, k, edgeMode, nullptr);
      for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
          float expected = 0;
          for (int j = -rad; j <= rad; ++j) {
            const int yy = std::clamp(y + j, r.top, r.bottom - 1);
            const bool outside = yy != y + j;
            expected += k.taps[size_t(j + rad)] * (outside && edgeMode != 1 ? 0.0f : field.At(x, yy));
          }
          ASSERT_EQ(blurred.At(x, y), expected) << x << "," << y << " sigma " << sigma;
          ASSERT_EQ(transposedRows.At(y, x), expected) << x << "," << y << " sigma " << sigma;
        }
    }
  }
}

// The line sums at every vector level against the plain loop (0 first, then k
// ascending), bit for bit: lengths either side of the vector blocks, up to the
// widest undecimated kernel, and signed lines with -0 and NaN, whose sums show
// whether the leading 0 + was kept. The non-negative form is checked on
// lines >= 0.
TEST(BlurPassesTest, LineSumsAtEveryLevelAreThePlainLoopsBits) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> value(-2.0f, 3.0f);
  constexpr int kLongest = 203;
  constexpr int kMostTaps = 21;
  std::vector<float> data(static_cast<size_t>(kLongest + kMostTaps));
  std::vector<float> weights(static_cast<size_t>(kMostTaps));
  for (float& w : weights) w = std::abs(value(rng));
  for (BlurVectorLevel level :
       {BlurVectorLevel::kBaseline, BlurVectorLevel::kAvx2, BlurVectorLevel::kAvx512}) {
    if (level > BestBlurVectorLevel()) continue;
    SetBlurVectorLevel(level);
    for (bool nonNegative : {false, true}) {
      for (size_t i = 0; i < data.size(); ++i) {
        const float v = value(rng);
        data[i] = nonNegative ? std::abs(v) : i % 7 == 0 ? -0.0f : i == 150 ? NAN : v;
      }
      for (int count : {1, 2, 5, 7, 8, 9, 13, 19, 21}) {
        std::vector<const float*> lines(static_cast<size_t>(count));
        for (int k = 0; k < count; ++k) lines[size_t(k)] = data.data() + k;
        for (int n : {0, 1, 7, 8, 15, 63, 64, 65, 130, kLongest}) {
          // One more than n, so that data() is never null.
          std::vector<float> expected(static_cast<size_t>(n) + 1);
          std::vector<float> got(static_cast<size_t>(n) + 1, 5.0f);
          for (int i = 0; i < n; ++i) {
            float v = 0.0f;
            for (int k = 0; k < count; ++k) v += weights[size_t(k)] * lines[size_t(k)][i];
            expected[size_t(i)] = v;
          }
          if (nonNegative)
            WeightedLineSumOfNonNegative(lines.data(), weights.data(), count, got.data(), n);
          else
            WeightedLineSum(lines.data(), weights.data(), count, got.data(), n);
          EXPECT_EQ(std::memcmp(got.data(), expected.data(), size_t(n) * sizeof(float)), 0)
              << "level " << int(level) << " count " << count << " n " << n << " non-negative "
              << nonNegative;
        }
      }
    }
  }
  SetBlurVectorLevel(BestBlurVectorLevel());
}

}  // namespace
