/*
 * Holds the image resampler to a slow, direct evaluation of its formulas, sample for sample and
 * without tolerance. Noise or flat images are scaled by Image::Resample and by
 * reference::Resample, and SamePixels reports the first difference. The same inputs go through the
 * kernel sets, the pair-row path and both sample widths, which must not change the result. Further
 * tests cover what the formula leaves open: equal sizes, nearest-pixel modes, unknown filter
 * codes, missing images and jobs cut into tiles. Switches set through the SetResample functions
 * outlive the call, so a test puts the previous value back before it ends.
 */
#include "image/resample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The white level per sample type. Sixteen-bit samples end at 32768, not 65535, so the range has
// 32769 values.
template <typename T>
constexpr int kMax = sizeof(T) == 1 ? 255 : 32768;

// A repeatable pseudo-random sample for (x, y, c).
int Noise(int x, int y, int c, uint32_t seed) {
  // Unsigned arithmetic wraps without undefined behaviour, and negative coordinates convert
  // cleanly, which images placed left of or above the origin need.
  uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(c) * 83492791u ^ seed;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  // Clearing the top bit keeps the result non-negative, so the remainder taken in NoiseImage is a
  // valid sample.
  return int(h & 0x7fffffff);
}

// The remainder is taken by kMax + 1 so that both black and full white can occur.
template <typename T>
ImagePtr<T> NoiseImage(const PixelFormat& format, const Rect& rect, uint32_t seed) {
  auto image = std::make_shared<Image<T>>(format, rect);
  for (int y = rect.top; y < rect.bottom; ++y)
    for (int x = rect.left; x < rect.right; ++x)
      for (int c = 0; c < format.totalChannels; ++c)
        image->PixelAddress(x, y)[c] = T(Noise(x, y, c, seed) % (kMax<T> + 1));
  return image;
}

template <typename T>
ImagePtr<T> FilledImage(const PixelFormat& format, const Rect& rect, T value) {
  // Filling goes row by row, since rows may be padded, and counts width times channels samples,
  // which relies on the pixels within a row being packed.
  auto image = std::make_shared<Image<T>>(format, rect);
  for (int y = rect.top; y < rect.bottom; ++y)
    std::fill_n(image->PixelAddress(rect.left, y), size_t(rect.Width()) * format.totalChannels, value);
  return image;
}

// Every sample of two images over their (equal) rectangles; padding ignored.
template <typename T>
::testing::AssertionResult SamePixels(const Image<T>& a, const Image<T>& b) {
  // Equal rectangles and channel counts are established first because the loops below index both
  // images with the bounds of `a`.
  if (a.GetRect() != b.GetRect() || a.format.totalChannels != b.format.totalChannels)
    return ::testing::AssertionFailure() << "different rectangles or layouts";
  const Rect& r = a.GetRect();
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      for (int c = 0; c < a.format.totalChannels; ++c)
        if (a.PixelAddress(x, y)[c] != b.PixelAddress(x, y)[c])
          return ::testing::AssertionFailure() << "first difference at (" << x << ", " << y << ") channel " << c
                                               << ": " << int(a.PixelAddress(x, y)[c]) << " vs "
                                               << int(b.PixelAddress(x, y)[c]);
  return ::testing::AssertionSuccess();
}

// The resampling formulas evaluated directly, pixel by pixel: no tap plans,
// no row ring, no float rows, rounding in double precision.
namespace reference {

// Weight at distance x >= 0. Filter 1 is a triangle of half-width b and height 1 / b, so b = 2
// gives 0.5 at the centre and 0.25 at x = 1. Filter 2 is the Catmull-Rom cubic, whose two parts
// meet at 0 for x = 1. It goes negative between 1 and 2, which is where overshoot comes from.
float Kernel(int filter, float x, float b) {
  if (filter == 1) return (1.0f - std::min(x, b) / b) / b;
  if (filter == 2) {
    if (x <= 1.0f) return 1.5f * x * x * x - 2.5f * x * x + 1.0f;
    if (x <= 2.0f) return -0.5f * x * x * x + 2.5f * x * x - 4.0f * x + 2.0f;
    return 0.0f;
  }
  // Filter 3 stretches the lobe by b while filter 4 keeps it at width 1. Beyond f, t stays at 1,
  // so the tail is a flat value close to zero.
  const float f = filter == 3 ? b : 1.0f;
  const double t = std::min(x, f) / f;
  // At t = 0 the quotient would be 0 / 0; its limit is 1.
  const double lobe = t == 0.0 ? 1.0
                               : 2.0 * std::sin(3.141592654 * t) * std::sin(1.570796327 * t) /
                                     (9.869604403666765 * t * t);
  return float(lobe) * (1.0f / f);
}

// Kernel widening for down-scales, the same for both axes and taken from the larger ratio. Sizes
// count as size - 1 but at least 1, so one-pixel images do not divide by zero. From 400 x 300 to
// 100 x 75 the ratio is 399 / 99, times 0.9 about 3.6, which is capped at 2.
float Widening(const Rect& s, const Rect& d) {
  const float rx = float(std::max(s.Width() - 1, 1)) / float(std::max(d.Width() - 1, 1));
  const float ry = float(std::max(s.Height() - 1, 1)) / float(std::max(d.Height() - 1, 1));
  return std::clamp(0.9f * std::max(rx, ry), 1.0f, 2.0f);
}

// Maps an index onto 0 to n - 1 by one reflection and then a clamp. With n = 10, 10 becomes 8, and
// 25 becomes -7 and then 0. With n = 1 everything lands on 0.
int Mirror(int i, int n) {
  if (i < 0) i = -i;
  else if (i > n - 1) i = 2 * (n - 1) - i;
  return std::clamp(i, 0, n - 1);
}

// Parallel lists, one entry per tap. The indices count from the first row or column of the source
// image and are not image coordinates.
struct Taps {
  std::vector<int> index;
  std::vector<float> weight;
};

Taps TapsAt(float u, int taps, const std::vector<float>& table, float range, int sourceStart, int sourceSize) {
  // The conversion truncates towards zero rather than flooring. For u = -0.25 it gives t = 0, so
  // four taps cover -1 to 2; with a floor they would cover -2 to 1 and pick different pixels.
  const int t = int(u);
  const int firstK = -(taps / 2 - 1);
  Taps result;
  float sum = 0.0f;
  for (int k = firstK; k < firstK + taps; ++k) {
    const float d = std::fabs(u - float(t + k));
    // Distances pick a table entry without interpolation: 0.75 in a range of 2 gives entry 3749.
    // After truncation a tap can lie beyond the range, as distance 2.25 does for u = -0.25, so the
    // index is capped at the last entry.
    const int j = std::min(int(d * 9999.0f / range), 9999);
    result.weight.push_back(table[size_t(j)]);
    sum += table[size_t(j)];
    result.index.push_back(Mirror(t + k - sourceStart, sourceSize));
  }
  // Table weights do not add up to exactly 1. Dividing by their sum keeps a flat area at its own
  // value.
  const float norm = 1.0f / sum;
  for (float& w : result.weight) w *= norm;
  return result;
}

// Filters 1 to 4 through the separable formula; `raw` receives the unrounded sums.
template <typename T>
void Resample(Image<T>& dst, const Image<T>& src, const Rect& sourceRect, const Rect& destRect, int filter,
              std::vector<float>* raw = nullptr) {
  const float range = filter <= 2 ? 2.0f : 4.0f;
  const int taps = filter <= 2 ? 4 : 8;
  const float b = Widening(sourceRect, destRect);
  std::vector<float> table(10000);
  // Entry j stands for distance j * range / 9999, so the last entry falls on the range itself.
  for (int j = 0; j < 10000; ++j) table[size_t(j)] = Kernel(filter, float(j) * range / 9999.0f, b);

  // Centres of the two rectangles are mapped onto each other, which keeps the picture from
  // drifting. For 100 columns doubled to 200, column 0 lands on (0 - 99.5) * 0.5 + 49.5 = -0.25.
  auto centre = [](int size, int start) { return float(size - 1) * 0.5f + float(start); };
  const float sx = float(sourceRect.Width()) / float(destRect.Width());
  const float sy = float(sourceRect.Height()) / float(destRect.Height());
  // The scale comes from sourceRect and destRect, but mirroring happens at the edge of the source
  // image. Taps may therefore read real pixels outside sourceRect.
  const Rect& sr = src.GetRect();
  const Rect& dr = dst.GetRect();
  const int channels = src.format.totalChannels;
  if (raw) raw->clear();
  for (int y = dr.top; y < dr.bottom; ++y) {
    const float v = (float(y) - centre(destRect.Height(), destRect.top)) * sy +
                    centre(sourceRect.Height(), sourceRect.top);
    const Taps rows = TapsAt(v, taps, table, range, sr.top, sr.Height());
    for (int x = dr.left; x < dr.right; ++x) {
      const float u = (float(x) - centre(destRect.Width(), destRect.left)) * sx +
                      centre(sourceRect.Width(), sourceRect.left);
      const Taps columns = TapsAt(u, taps, table, range, sr.left, sr.Width());
      for (int c = 0; c < channels; ++c) {
        float value = 0.0f;
        for (int j = 0; j < taps; ++j) {
          const T* row = src.PixelAddress(sr.left, sr.top + rows.index[size_t(j)]);
          float h = 0.0f;
          // Columns are summed before rows, in single precision and in tap order. Float sums
          // depend on that order, and the comparison with the resampler allows no difference.
          for (int i = 0; i < taps; ++i)
            h += columns.weight[size_t(i)] * float(row[columns.index[size_t(i)] * src.pixelStride + c]);
          value += rows.weight[size_t(j)] * h;
        }
        if (raw) raw->push_back(value);
        // Adding 0.5 and truncating rounds to nearest, and the clamp comes before the conversion
        // because the sum may lie outside the type's range. The addition is done in double: in
        // float, the largest value below 0.5 plus 0.5 would already round to 1.
        dst.PixelAddress(x, y)[c] = T(std::clamp(double(value) + 0.5, 0.0, double(kMax<T>)));
      }
    }
  }
}

}  // namespace reference

// One job for ExpectMatchesReference. sourceRect and destRect fix scale and position, while the
// destination rectangle decides which pixels are written, so changing it must not move the
// picture.
struct FilterCase {
  const char* name;
  int filter;
  PixelFormat format;
  Rect source;      // the source image
  Rect sourceRect;
  Rect destRect;
  Rect destination; // the destination image: all of destRect, a part of it, or more
};

const PixelFormat kGray(kColorModelGray, 1, false, 1, 1);
const PixelFormat kGrayAlpha(kColorModelGray, 1, true, 1, 1);

// Rectangles that reach past destRect or the source image exercise the mirroring. In
// linear_offset_tile the scale is 0.5, so destination column 89 maps to 54.25. The image ends at
// column 52, and source column 54 is read as 2 * 52 - 54 = 50.
const FilterCase kFilterCases[] = {
    {"linear_doubling", 1, PixelFormat::RGB(), {0, 0, 100, 100}, {0, 0, 100, 100}, {0, 0, 200, 200}, {0, 0, 200, 200}},
    {"linear_halving", 1, PixelFormat::RGB(), {0, 0, 200, 150}, {0, 0, 200, 150}, {0, 0, 100, 75}, {0, 0, 100, 75}},
    {"linear_quarter_widest", 1, PixelFormat::RGBA(), {0, 0, 400, 300}, {0, 0, 400, 300}, {0, 0, 100, 75}, {0, 0, 100, 75}},
    {"cubic_up", 2, PixelFormat::RGB(), {0, 0, 37, 23}, {0, 0, 37, 23}, {0, 0, 80, 51}, {0, 0, 80, 51}},
    {"cubic_down_gray", 2, kGray, {0, 0, 37, 23}, {0, 0, 37, 23}, {0, 0, 15, 9}, {0, 0, 15, 9}},
    {"lobe_widened_slight", 3, PixelFormat::RGB(), {0, 0, 120, 90}, {0, 0, 120, 90}, {0, 0, 100, 75}, {0, 0, 100, 75}},
    {"lobe_widened_strong", 3, kGrayAlpha, {0, 0, 50, 40}, {0, 0, 50, 40}, {0, 0, 13, 11}, {0, 0, 13, 11}},
    {"lobe_up", 4, PixelFormat::RGBA(), {0, 0, 30, 20}, {0, 0, 30, 20}, {0, 0, 47, 33}, {0, 0, 47, 33}},
    {"lobe_down", 4, PixelFormat::RGB(), {0, 0, 64, 48}, {0, 0, 64, 48}, {0, 0, 20, 15}, {0, 0, 20, 15}},
    // Offset rectangles, a destination that is a part of destRect and reaches past it.
    {"linear_offset_tile", 1, PixelFormat::RGB(), {3, 4, 53, 44}, {5, 7, 45, 37}, {-10, 20, 70, 80}, {0, 30, 90, 70}},
    {"cubic_offset_tile", 2, PixelFormat::RGBA(), {3, 4, 53, 44}, {5, 7, 45, 37}, {-10, 20, 70, 80}, {0, 30, 50, 70}},
    {"lobe_offset_tile", 3, PixelFormat::RGB(), {3, 4, 53, 44}, {5, 7, 45, 37}, {-10, 20, 30, 40}, {-12, 18, 20, 35}},
    // Sources under a filter's reach, and a sourceRect far beyond the image.
    {"cubic_1x1", 2, PixelFormat::RGB(), {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 5, 4}, {0, 0, 5, 4}},
    {"cubic_2x2", 2, PixelFormat::RGB(), {0, 0, 2, 2}, {0, 0, 2, 2}, {0, 0, 9, 7}, {0, 0, 9, 7}},
    {"lobe_widened_2x2", 3, PixelFormat::RGBA(), {0, 0, 2, 2}, {0, 0, 2, 2}, {0, 0, 9, 7}, {0, 0, 9, 7}},
    {"lobe_1x1", 4, kGray, {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 6, 3}, {0, 0, 6, 3}},
    {"lobe_2x2", 4, PixelFormat::RGB(), {0, 0, 2, 2}, {0, 0, 2, 2}, {0, 0, 11, 5}, {0, 0, 11, 5}},
    {"lobe_3x4_down", 4, PixelFormat::RGB(), {0, 0, 3, 4}, {0, 0, 3, 4}, {0, 0, 2, 3}, {0, 0, 2, 3}},
    {"linear_far_outside", 1, PixelFormat::RGB(), {0, 0, 6, 6}, {-20, -15, 30, 25}, {0, 0, 13, 9}, {0, 0, 13, 9}},
    {"cubic_far_outside", 2, PixelFormat::RGB(), {0, 0, 6, 6}, {-20, -15, 30, 25}, {0, 0, 13, 9}, {0, 0, 13, 9}},
    {"lobe_far_outside", 4, PixelFormat::RGB(), {0, 0, 6, 6}, {-20, -15, 30, 25}, {0, 0, 13, 9}, {0, 0, 13, 9}},
    // Whole-number down-scales (same weights in every inner column) at each
    // channel count and odd widths, a tile of one, and near-whole ratios.
    {"linear_half_gray_odd", 1, kGray, {0, 0, 202, 38}, {0, 0, 202, 38}, {0, 0, 101, 19}, {0, 0, 101, 19}},
    {"linear_half_gray_alpha", 1, kGrayAlpha, {0, 0, 90, 34}, {0, 0, 90, 34}, {0, 0, 45, 17}, {0, 0, 45, 17}},
    {"linear_half_rgba", 1, PixelFormat::RGBA(), {0, 0, 78, 30}, {0, 0, 78, 30}, {0, 0, 39, 15}, {0, 0, 39, 15}},
    {"linear_third_rgb", 1, PixelFormat::RGB(), {0, 0, 99, 63}, {0, 0, 99, 63}, {0, 0, 33, 21}, {0, 0, 33, 21}},
    {"linear_quarter_rgb", 1, PixelFormat::RGB(), {0, 0, 172, 60}, {0, 0, 172, 60}, {0, 0, 43, 15}, {0, 0, 43, 15}},
    {"linear_eighth_gray_alpha", 1, kGrayAlpha, {0, 0, 168, 88}, {0, 0, 168, 88}, {0, 0, 21, 11}, {0, 0, 21, 11}},
    {"linear_half_tile", 1, PixelFormat::RGB(), {4, 2, 204, 102}, {4, 2, 204, 102}, {2, 1, 102, 51}, {37, 9, 70, 30}},
    {"linear_two_thirds_rgb", 1, PixelFormat::RGB(), {0, 0, 91, 61}, {0, 0, 91, 61}, {0, 0, 61, 41}, {0, 0, 61, 41}},
    {"linear_half_upward_rgb", 1, PixelFormat::RGB(), {0, 0, 201, 75}, {0, 0, 201, 75}, {0, 0, 101, 38}, {0, 0, 101, 38}},
    {"cubic_half_rgb", 2, PixelFormat::RGB(), {0, 0, 66, 40}, {0, 0, 66, 40}, {0, 0, 33, 20}, {0, 0, 33, 20}},
    {"lobe_half_rgba", 4, PixelFormat::RGBA(), {0, 0, 66, 40}, {0, 0, 66, 40}, {0, 0, 33, 20}, {0, 0, 33, 20}},
};

template <typename T>
void ExpectMatchesReference(const FilterCase& fc) {
  SCOPED_TRACE(std::string(fc.name) + (sizeof(T) == 1 ? " 8-bit" : " 16-bit"));
  const auto source = NoiseImage<T>(fc.format, fc.source, 17);
  // Both destinations start with the same value, so a pixel skipped by the resampler keeps 3 and
  // shows up wherever the formula gives something else.
  const auto actual = FilledImage<T>(fc.format, fc.destination, T(3));
  const auto expected = FilledImage<T>(fc.format, fc.destination, T(3));
  actual->Resample(*source, fc.sourceRect, fc.destRect, fc.filter);
  reference::Resample(*expected, *source, fc.sourceRect, fc.destRect, fc.filter);
  EXPECT_TRUE(SamePixels(*actual, *expected));
}

// Both kernel sets: the portable one and, where the processor has it, AVX2.
// Exact halvings take the float pass here; fixed_halving_test covers the
// integer one.
TEST(ResampleTest, FilteringPassesMatchTheFormulaExactly) {
  // Saved here and put back at the end. The checks inside use EXPECT, which records a failure and
  // carries on, so the restoring lines are reached after a mismatch too.
  const bool previousFixed = SetResampleFixedHalving(false);
  for (const bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "wide kernels" : "portable kernels");
    const bool previous = SetResampleWideKernels(wide);
    for (const FilterCase& fc : kFilterCases) {
      ExpectMatchesReference<unsigned char>(fc);
      ExpectMatchesReference<unsigned short>(fc);
    }
    SetResampleWideKernels(previous);
  }
  SetResampleFixedHalving(previousFixed);
}

// Exact 2:1 passes at every channel count, over widths around the row block
// (256 columns), odd sizes, one-pixel results and tiles of a larger job. Each
// case runs with the pair planes on and off and with both kernel sets; all
// four must equal the formula (and so each other).
struct HalvingCase {
  // There is no separate sourceRect: the whole source image is scaled onto destRect.
  int filter;
  PixelFormat format;
  Rect source;
  Rect destRect;
  Rect destination;  // all of destRect or a tile of it
};

const PixelFormat kCmyk(kColorModelCMYK, 4, false, 1, 1);
const PixelFormat kCmykAlpha(kColorModelCMYK, 4, true, 1, 1);

// At exactly 2:1, column x maps to 2x + 0.5, so the four taps lie at distances 1.5, 0.5, 0.5 and
// 1.5 in every column. Widths such as 257 and 513 leave one column over after blocks of 256. The
// 1022 x 9 case halves its width exactly but not its height, which goes from 9 rows to 5.
const HalvingCase kHalvingCases[] = {
    {2, kGray, {0, 0, 2, 2}, {0, 0, 1, 1}, {0, 0, 1, 1}},
    {1, PixelFormat::RGB(), {0, 0, 4, 4}, {0, 0, 2, 2}, {0, 0, 2, 2}},
    {1, PixelFormat::RGB(), {0, 0, 6, 10}, {0, 0, 3, 5}, {0, 0, 3, 5}},
    {2, PixelFormat::RGB(), {0, 0, 2, 8}, {0, 0, 1, 4}, {0, 0, 1, 4}},
    {1, PixelFormat::RGB(), {0, 0, 14, 6}, {0, 0, 7, 3}, {0, 0, 7, 3}},
    {1, kGray, {0, 0, 514, 8}, {0, 0, 257, 4}, {0, 0, 257, 4}},
    {1, kGrayAlpha, {0, 0, 1026, 6}, {0, 0, 513, 3}, {0, 0, 513, 3}},
    {1, PixelFormat::RGB(), {0, 0, 510, 14}, {0, 0, 255, 7}, {0, 0, 255, 7}},
    {1, PixelFormat::RGB(), {0, 0, 1030, 10}, {0, 0, 515, 5}, {0, 0, 515, 5}},
    {1, PixelFormat::RGBA(), {0, 0, 514, 12}, {0, 0, 257, 6}, {0, 0, 257, 6}},
    {1, kCmykAlpha, {0, 0, 146, 22}, {0, 0, 73, 11}, {0, 0, 73, 11}},
    {2, kCmyk, {0, 0, 66, 18}, {0, 0, 33, 9}, {0, 0, 33, 9}},
    {2, PixelFormat::RGB(), {0, 0, 1022, 9}, {0, 0, 511, 5}, {0, 0, 511, 5}},
    // Tiles: inner ones have no edge columns, outer ones reach past destRect.
    {1, PixelFormat::RGB(), {3, 1, 1203, 41}, {1, 0, 601, 20}, {300, 4, 577, 15}},
    {1, PixelFormat::RGB(), {3, 1, 1203, 41}, {1, 0, 601, 20}, {-3, -2, 5, 7}},
    {1, PixelFormat::RGBA(), {3, 1, 1203, 41}, {1, 0, 601, 20}, {590, 12, 604, 23}},
    {2, kGray, {0, 0, 800, 30}, {0, 0, 400, 15}, {17, 3, 290, 9}},
};

TEST(ResampleTest, PairRowsOfExactHalvingMatchTheFormula) {
  const bool previousFixed = SetResampleFixedHalving(false);
  for (const HalvingCase& hc : kHalvingCases) {
    for (const bool pairs : {false, true}) {
      for (const bool wide : {false, true}) {
        const bool previousPairs = SetResamplePairRows(pairs);
        const bool previousWide = SetResampleWideKernels(wide);
        // A generic lambda takes the sample type from its argument; the value itself is not used.
        auto check = [&](auto zero) {
          using T = decltype(zero);
          SCOPED_TRACE(std::to_string(hc.destRect.Width()) + " x " + std::to_string(hc.destRect.Height()) + ", " +
                       std::to_string(hc.format.totalChannels) + " channels, filter " + std::to_string(hc.filter) +
                       (sizeof(T) == 1 ? ", 8-bit" : ", 16-bit") + (pairs ? ", pair rows" : ", column taps") +
                       (wide ? ", wide kernels" : ", portable kernels"));
          const auto source = NoiseImage<T>(hc.format, hc.source, 29);
          const auto actual = FilledImage<T>(hc.format, hc.destination, T(3));
          const auto expected = FilledImage<T>(hc.format, hc.destination, T(3));
          actual->Resample(*source, hc.source, hc.destRect, hc.filter);
          reference::Resample(*expected, *source, hc.source, hc.destRect, hc.filter);
          EXPECT_TRUE(SamePixels(*actual, *expected));
        };
        check((unsigned char)0);
        check((unsigned short)0);
        SetResampleWideKernels(previousWide);
        SetResamplePairRows(previousPairs);
      }
    }
  }
  SetResampleFixedHalving(previousFixed);
}

// RGB samples inside RGBA pixels (a view whose pixels are wider than its
// format) must resample as a packed copy of them does.
template <typename T>
void ExpectStridedViewResamplesAsPacked(const Rect& rect, const Rect& destRect, int filter, int seed) {
  const auto backing = NoiseImage<T>(PixelFormat::RGBA(), rect, seed);
  // The view keeps the pixel spacing of the RGBA image but exposes three channels, so the fourth
  // sample of a pixel has to be stepped over.
  KWImageBuffer view = backing->buffer.View(rect);
  view.channels = 3;
  Image<T> source(PixelFormat::RGB(), std::move(view));
  // Without a stride of 4 the test would prove nothing. Code that stepped by channel count would
  // take sample 3, the first pixel's fourth sample, as the start of the second pixel.
  ASSERT_EQ(source.pixelStride, 4);
  Image<T> packed(PixelFormat::RGB(), rect);
  for (int y = rect.top; y < rect.bottom; ++y)
    for (int x = rect.left; x < rect.right; ++x) std::copy_n(source.PixelAddress(x, y), 3, packed.PixelAddress(x, y));
  Image<T> fromView(PixelFormat::RGB(), destRect), fromPacked(PixelFormat::RGB(), destRect);
  fromView.Resample(source, rect, destRect, filter);
  fromPacked.Resample(packed, rect, destRect, filter);
  EXPECT_TRUE(SamePixels(fromView, fromPacked));
}

TEST(ResampleTest, PassesHonourTheSourcePixelStride) {
  {
    SCOPED_TRACE("8-bit, cubic, narrower and taller");
    // Shrinking from 31 to 13 columns while growing from 17 to 40 rows covers both directions in
    // one call.
    ExpectStridedViewResamplesAsPacked<unsigned char>(Rect(0, 0, 31, 17), Rect(0, 0, 13, 40), kResampleCubic, 5);
  }
  {
    // Exact halving takes the row-pair path, whose portable split reads strided pixels.
    SCOPED_TRACE("16-bit, linear, exact halving");
    ExpectStridedViewResamplesAsPacked<unsigned short>(Rect(0, 0, 522, 9), Rect(0, 0, 261, 5), kResampleLinear, 7);
  }
}

TEST(ResampleTest, LinearDoublingMirrorsTheFirstTap) {
  // 100 -> 200: b = 1; column 0 maps to u = -0.25 and reads columns 1 (mirrored), 0, 1, 2.
  EXPECT_EQ(WideningFactor({0, 0, 100, 100}, {0, 0, 200, 200}), 1.0f);
  const auto source = std::make_shared<Image<unsigned char>>(kGray, Rect(0, 0, 100, 100));
  // The ramp rises by 40 per column and reaches the 255 cap at column 7. The six results checked
  // below draw on columns 0 to 4, where it is still straight.
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) source->PixelAddress(x, y)[0] = (unsigned char)(std::min(40 * x, 255));
  Image<unsigned char> doubled(kGray, Rect(0, 0, 200, 200));
  doubled.Resample(*source, source->GetRect(), doubled.GetRect(), kResampleLinear);
  // Column 0: a quarter of column 1 (at distance 0.75) and three quarters of column 0.
  const int expected[] = {10, 10, 30, 50, 70, 90};
  // Column 5 maps to 2.25 and gives 0.75 * 80 + 0.25 * 120 = 90. Rows are identical, so row 57
  // stands for the others.
  for (int x = 0; x < 6; ++x) EXPECT_EQ(doubled.PixelAddress(x, 57)[0], expected[x]) << "column " << x;
}

TEST(ResampleTest, CubicOvershootClampsToTheSampleRange) {
  // A black-white edge enlarged: the unrounded cubic sums leave the range on both sides.
  auto check = [](auto zero) {
    using T = decltype(zero);
    const Rect rect(0, 0, 8, 4);
    const auto source = FilledImage<T>(kGray, rect, T(0));
    for (int y = 0; y < 4; ++y)
      for (int x = 4; x < 8; ++x) source->PixelAddress(x, y)[0] = T(kMax<T>);
    // Eight columns become 40. Column 24 maps to 4.4, where the black column 3 has a weight of
    // about -0.072, so an 8-bit sum comes to about 273.
    Image<T> actual(kGray, Rect(0, 0, 40, 4)), expected(kGray, Rect(0, 0, 40, 4));
    actual.Resample(*source, rect, actual.GetRect(), kResampleCubic);
    std::vector<float> raw;
    reference::Resample(expected, *source, rect, expected.GetRect(), kResampleCubic, &raw);
    // Half a step beyond the range is the least that matters: a sum of -0.4 would round to 0
    // without any clamp. These two checks prove that the input really needs clamping.
    EXPECT_LT(*std::min_element(raw.begin(), raw.end()), -0.5f);
    EXPECT_GT(*std::max_element(raw.begin(), raw.end()), kMax<T> + 0.5f);
    EXPECT_TRUE(SamePixels(actual, expected));
    // One gray channel means that the 40 samples of a row follow one another, so a plain pointer
    // range covers it.
    const auto span = std::minmax_element(actual.PixelAddress(0, 0), actual.PixelAddress(0, 0) + 40);
    EXPECT_EQ(*span.first, 0);
    EXPECT_EQ(*span.second, kMax<T>);
  };
  check((unsigned char)0);
  check((unsigned short)0);
}

TEST(ResampleTest, TinySourcesStayInsideTheImage) {
  // Under the sanitizer build these catch reads outside the source block.
  const unsigned char value = 201;
  // Weights are normalised, so a flat source must come out as the same value however often its few
  // pixels are repeated by mirroring.
  for (int filter : {1, 2, 3, 4}) {
    for (const Rect& sourceRect : {Rect(0, 0, 1, 1), Rect(0, 0, 2, 2)}) {
      SCOPED_TRACE("filter " + std::to_string(filter) + ", source " + std::to_string(sourceRect.Width()));
      const auto source = FilledImage<unsigned char>(PixelFormat::RGB(), sourceRect, value);
      Image<unsigned char> up(PixelFormat::RGB(), Rect(0, 0, 7, 5));
      up.Resample(*source, sourceRect, up.GetRect(), filter);
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) ASSERT_EQ(up.PixelAddress(x, y)[1], value);
    }
  }
}

TEST(ResampleTest, EqualSizesCopyWithoutShift) {
  // Rectangles of equal size at different places: pixels land at their own coordinates.
  const auto source = NoiseImage<unsigned char>(PixelFormat::RGB(), Rect(0, 0, 20, 20), 3);
  for (int filter : {0, 1, 2, 3, 4, 5}) {
    SCOPED_TRACE("filter " + std::to_string(filter));
    const auto destination = FilledImage<unsigned char>(PixelFormat::RGB(), Rect(5, 5, 25, 25), 7);
    // Both rectangles are 10 x 10 but 10 pixels apart. If the offset counted, destination (5, 5)
    // would show source (15, 15). The copied region is the overlap of the two images, 5 to 20 on
    // both axes.
    destination->Resample(*source, Rect(10, 10, 20, 20), Rect(0, 0, 10, 10), filter);
    EXPECT_EQ(destination->PixelAddress(5, 5)[0], source->PixelAddress(5, 5)[0]);
    EXPECT_EQ(destination->PixelAddress(19, 12)[2], source->PixelAddress(19, 12)[2]);
    EXPECT_EQ(destination->PixelAddress(20, 20)[0], 7);  // outside the overlap: untouched
  }
}

TEST(ResampleTest, LinearOnASourceUnderFourPixelsTakesTheNearestPixel) {
  const auto source = NoiseImage<unsigned char>(PixelFormat::RGB(), Rect(0, 0, 3, 10), 9);
  // The second sourceRect is 11 columns wide, but the image still has 3, and the nearest pixel is
  // expected there as well.
  for (const Rect& sourceRect : {Rect(0, 0, 3, 10), Rect(1, 0, 12, 10)}) {
    Image<unsigned char> linear(PixelFormat::RGB(), Rect(0, 0, 7, 25));
    Image<unsigned char> nearest(PixelFormat::RGB(), Rect(0, 0, 7, 25));
    linear.Resample(*source, sourceRect, linear.GetRect(), kResampleLinear);
    nearest.Resample(*source, sourceRect, nearest.GetRect(), kResampleNearest);
    EXPECT_TRUE(SamePixels(linear, nearest));
  }
}

TEST(ResampleTest, NearestStaysInSourceRectButTableNearestOnlyInTheImage) {
  // A 20 x 20 destination image around destRect (0, 0, 20, 20), which maps onto the
  // 5 x 5 sourceRect at (5, 5): its left columns map to source column 2.
  const auto source = std::make_shared<Image<unsigned char>>(kGray, Rect(0, 0, 20, 20));
  // The largest value is 10 * 19 + 19 = 209, so no sample wraps in a byte.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) source->PixelAddress(x, y)[0] = (unsigned char)(10 * y + x);
  const Rect sourceRect(5, 5, 10, 10), destRect(0, 0, 20, 20);
  Image<unsigned char> nearest(kGray, Rect(-10, -10, 30, 30)), table(kGray, Rect(-10, -10, 30, 30));
  nearest.Resample(*source, sourceRect, destRect, kResampleNearest);
  table.Resample(*source, sourceRect, destRect, kResampleNearestTable);
  struct Probe { int x, y, nearest, table; };
  // The scale is 5 / 20 and the centres are 9.5 and 7, so u = (x - 9.5) * 0.25 + 7. Column -10
  // gives 2.125: the plain mode clamps it to 5, the first column of sourceRect, while the table
  // mode reads column 2.
  const Probe probes[] = {
      {-10, -10, 10 * 5 + 5, 10 * 2 + 2},   // outside destRect: clamped to sourceRect / image
      {0, 0, 10 * 5 + 5, 10 * 5 + 5},       // u = 4.625 rounds to 5
      {19, 19, 10 * 9 + 9, 10 * 9 + 9},
      {29, 8, 10 * 7 + 9, 10 * 7 + 12},     // u = 11.875 rounds to 12
  };
  for (const Probe& p : probes) {
    EXPECT_EQ(nearest.PixelAddress(p.x, p.y)[0], p.nearest) << p.x << ", " << p.y;
    EXPECT_EQ(table.PixelAddress(p.x, p.y)[0], p.table) << p.x << ", " << p.y;
  }
}

TEST(ResampleTest, TableNearestCopiesImagesOfIdenticalRectangles) {
  const auto source = NoiseImage<unsigned short>(PixelFormat::RGBA(), Rect(2, 3, 12, 13), 4);
  Image<unsigned short> destination(PixelFormat::RGBA(), source->GetRect());
  // The two rectangles ask for a doubling. Because the images themselves cover the same rectangle,
  // a plain copy is expected and the scale is ignored.
  destination.Resample(*source, Rect(0, 0, 5, 5), Rect(0, 0, 10, 10), kResampleNearestTable);
  EXPECT_TRUE(SamePixels(destination, *source));
}

TEST(ResampleTest, TableNearestAddressesWholeSixteenBitRows) {
  const auto source = NoiseImage<unsigned short>(PixelFormat::RGB(), Rect(0, 0, 8, 6), 6);
  Image<unsigned short> destination(PixelFormat::RGB(), Rect(0, 0, 16, 12));
  destination.Resample(*source, source->GetRect(), destination.GetRect(), kResampleNearestTable);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x) {
      // u = x / 2 - 0.25 rounds to x / 2 (integer division).
      const int sx = x / 2, sy = y / 2;
      // Comparing three whole 16-bit samples catches a row or pixel offset counted in the wrong
      // unit.
      ASSERT_TRUE(std::equal(destination.PixelAddress(x, y), destination.PixelAddress(x, y) + 3,
                             source->PixelAddress(sx, sy)))
          << x << ", " << y;
    }
}

TEST(ResampleTest, UnknownFilterCodesWriteNothing) {
  const auto source = NoiseImage<unsigned char>(PixelFormat::RGB(), Rect(0, 0, 10, 10), 1);
  for (int filter : {6, -1}) {
    auto data = std::make_shared<ImageResize::ScaleTileData<unsigned char>>();
    data->destination = FilledImage<unsigned char>(PixelFormat::RGB(), Rect(0, 0, 7, 7), 42);
    data->source = source;
    data->sourceRect = source->GetRect();
    data->destRect = Rect(0, 0, 7, 7);
    data->filter = filter;
    const auto untouched = FilledImage<unsigned char>(PixelFormat::RGB(), Rect(0, 0, 7, 7), 42);
    // An unknown code counts as finished work, not as an error, so a caller cannot tell from the
    // result that nothing was drawn.
    EXPECT_EQ(ImageResize::ScaleTile<unsigned char>()(data).Code(), KWResult::kDone);
    EXPECT_TRUE(SamePixels(*data->destination, *untouched));
  }
}

TEST(ResampleTest, TileWithoutImagesFails) {
  auto data = std::make_shared<ImageResize::ScaleTileData<unsigned char>>();
  // With a valid filter set, the failure can be put down to the absent images.
  data->filter = kResampleLinear;
  EXPECT_EQ(ImageResize::ScaleTile<unsigned char>()(data).Code(), KWResult::kFailed);
}

// A free ratio, and the whole-number ratios 2 and 4 (same weights in every
// inner column), each with a destination a little larger than destRect.
struct TileJob {
  Rect sourceRect, destRect, whole;
};
// The jobs scale 90 x 61 to 37 x 71, 90 x 60 to 45 x 30 and 88 x 60 to 22 x 15. `whole` extends
// one to three pixels beyond destRect on each side, so tiles along the border also hold pixels
// mapped from outside sourceRect.
const TileJob kTileJobs[] = {
    {{0, 5, 90, 66}, {10, 10, 47, 81}, {8, 9, 50, 84}},
    {{0, 5, 90, 65}, {10, 10, 55, 40}, {8, 8, 57, 42}},
    {{2, 6, 90, 66}, {10, 10, 32, 25}, {9, 8, 34, 27}},
};

template <typename T>
void ExpectTilesJoinWithoutSeams(int filter, int pieces, const TileJob& job) {
  SCOPED_TRACE("filter " + std::to_string(filter) + ", " + std::to_string(pieces) + " pieces, " +
               (sizeof(T) == 1 ? "8-bit" : "16-bit") + ", destination width " +
               std::to_string(job.destRect.Width()));
  // The image is larger than the sourceRect of each job, so taps at its edge read real neighbours
  // before any mirroring starts.
  const auto source = NoiseImage<T>(PixelFormat::RGB(), Rect(-4, 2, 93, 70), 11);
  const Rect &sourceRect = job.sourceRect, &destRect = job.destRect, &whole = job.whole;
  Image<T> once(PixelFormat::RGB(), whole);
  once.Resample(*source, sourceRect, destRect, filter);

  const auto tiled = FilledImage<T>(PixelFormat::RGB(), whole, T(1));
  for (const Rect& piece : whole.SplitIntoPieces(pieces)) {
    auto data = std::make_shared<ImageResize::ScaleTileData<T>>();
    // The tile is a view, so its writes land in `tiled`, which is compared as a whole at the end.
    data->destination = Image<T>::ViewOf(*tiled, piece);
    data->source = source;
    // Each tile receives the rectangles of the full job, not its own part. Scale, centre and
    // widening derive from them, and values computed per tile would leave visible seams.
    data->sourceRect = sourceRect;
    data->destRect = destRect;
    data->filter = filter;
    ASSERT_EQ(ImageResize::ScaleTile<T>()(data).Code(), KWResult::kDone);
  }
  EXPECT_TRUE(SamePixels(*tiled, once));
}

TEST(ResampleTest, TilesEqualOneResample) {
  for (const TileJob& job : kTileJobs)
    for (int filter : {0, 1, 2, 3, 4})
      for (int pieces : {1, 2, 3, 5, 7, 16}) {
        ExpectTilesJoinWithoutSeams<unsigned char>(filter, pieces, job);
        ExpectTilesJoinWithoutSeams<unsigned short>(filter, pieces, job);
      }
}

TEST(ResampleTest, WideningFactorFollowsTheSizeRatio) {
  struct Case { Rect source, dest; float expected; };
  const Case cases[] = {
      {{0, 0, 100, 100}, {0, 0, 200, 200}, 1.0f},                                  // enlarging
      {{0, 0, 4000, 3000}, {0, 0, 1000, 750}, 2.0f},                               // capped
      {{0, 0, 1200, 900}, {0, 0, 1000, 750}, 0.9f * float(899.0 / 749.0)},        // the larger ratio
      {{0, 0, 1, 1}, {0, 0, 1, 1}, 1.0f},
  };
  // The tolerance is tight enough to tell the axes apart. For 1200 x 900 to 1000 x 750 the width
  // gives about 1.08018 and the height about 1.08024.
  for (const Case& c : cases) EXPECT_NEAR(WideningFactor(c.source, c.dest), c.expected, 1e-6f);
}

TEST(ResampleTest, KernelTablesSpanTheirRange) {
  struct Case { int filter; float widening; float first; float last; };
  const Case cases[] = {
      {1, 1.0f, 1.0f, 0.0f},
      {1, 2.0f, 0.5f, 0.0f},            // half-width 2, height 1/2
      {2, 1.0f, 1.0f, 0.0f},            // K(2) = 0
      {3, 1.25f, 1.0f / 1.25f, 0.0f},
      {4, 1.0f, 1.0f, 0.0f},
  };
  for (const Case& c : cases) {
    const std::vector<float> table = MakeKernelTable(c.filter, c.widening);
    ASSERT_EQ(table.size(), size_t(kKernelTableSize));
    // The first entry is the weight at distance 0, which is 1 / widening for the widened filters:
    // 0.8 for 1.25.
    EXPECT_FLOAT_EQ(table.front(), c.first) << "filter " << c.filter;
    EXPECT_NEAR(table.back(), c.last, 1e-6f) << "filter " << c.filter;
  }
  // The lobe is clamped at f = 1: from x = 1 (entry 2500 of a range of 4) on it is flat.
  const std::vector<float> lobe = MakeKernelTable(kResampleLobe, 1.0f);
  // Entry 2499 lies at distance 0.9997, where the lobe is still about 0.00019. Entry 2500 is the
  // first one past 1.
  EXPECT_GT(lobe[2499], 1e-4f);
  EXPECT_TRUE(std::all_of(lobe.begin() + 2500, lobe.end(), [&](float v) { return v == lobe[2500]; }));
  EXPECT_NEAR(lobe[2500], 0.0f, 1e-6f);
}

TEST(ResampleTest, MirrorIndexReflectsOnceThenClamps) {
  struct Case { int i, lo, hi, expected; };
  // Unlike the size taken by reference::Mirror, `hi` is the last valid index. Reflection turns on
  // the given bounds: 2 with a low end of 3 becomes 2 * 3 - 2 = 4.
  const Case cases[] = {
      {5, 0, 9, 5}, {-1, 0, 9, 1}, {-3, 0, 9, 3}, {10, 0, 9, 8}, {11, 0, 9, 7},
      {-1, 0, 0, 0}, {1, 0, 0, 0},    // one pixel
      {-3, 0, 1, 1}, {3, 0, 1, 0},    // two pixels, beyond one reflection
      {25, 0, 9, 0}, {-12, 0, 9, 9},  // more than a span outside
      {2, 3, 6, 4},                   // other bounds
  };
  for (const Case& c : cases) EXPECT_EQ(MirrorIndex(c.i, c.lo, c.hi), c.expected) << c.i;
}

TEST(ResampleTest, RoundingAndClamping) {
  struct Case { double v; int byte, fifteen; };
  // Halves round up and the clamp follows the type: 300 becomes 255 as a byte but stays 300 in the
  // wider range, which ends at 32768.
  const Case cases[] = {
      {-3.0, 0, 0}, {-0.4, 0, 0}, {0.49, 0, 0}, {0.5, 1, 1}, {254.5, 255, 255},
      {254.49, 254, 254}, {300.0, 255, 300}, {32767.5, 255, 32768}, {40000.0, 255, 32768},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RoundToByte(c.v), c.byte) << c.v;
    EXPECT_EQ(RoundTo15Bit(c.v), c.fifteen) << c.v;
  }
  // The integer versions clamp without rounding, so the values on both sides of each limit are the
  // ones that matter.
  struct ClampCase { int v, byte, fifteen; };
  const ClampCase clamps[] = {{-5, 0, 0}, {0, 0, 0}, {255, 255, 255}, {256, 255, 256}, {32768, 255, 32768},
                              {32769, 255, 32768}};
  for (const ClampCase& c : clamps) {
    EXPECT_EQ(ClampToByte(c.v), c.byte) << c.v;
    EXPECT_EQ(ClampTo15Bit(c.v), c.fifteen) << c.v;
  }
}

}  // namespace
