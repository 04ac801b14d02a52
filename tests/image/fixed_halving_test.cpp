/*
 * Checks the fixed-point 2:1 reduction in two ways. The picture tests fill a repeatable source
 * with Picture or Flat, run it through Halved under chosen switches, and compare the results of
 * different kernels, of the float pass and of tiles. The later tests skip images and call the
 * fixed_halving functions directly, for the quantised weights and for combining rows. The switches
 * are global to the resampler, so they are set through a Switches object that puts them back when
 * its scope ends.
 */
#include "image/fixed_halving.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "image/resample.h"

namespace {

// Full scale in 16 bits is 32768 rather than 65535, so a full-scale sample has its top bit set and
// is negative if read as int16_t.
template <typename T>
constexpr int kMax = sizeof(T) == 1 ? 255 : 32768;

// Restores every resampling switch a test turns.
class Switches {
 public:
  // Each setter hands back the value to restore, which the members keep. The destructor applies
  // them in reverse order, so objects that nest unwind to the outer settings.
  Switches(bool fixed, bool wide, bool avx512)
      : fixed_(SetResampleFixedHalving(fixed)),
        wide_(SetResampleWideKernels(wide)),
        avx512_(fixed_halving::SetAvx512Kernels(avx512)) {}
  ~Switches() {
    fixed_halving::SetAvx512Kernels(avx512_);
    SetResampleWideKernels(wide_);
    SetResampleFixedHalving(fixed_);
  }

 private:
  bool fixed_;
  bool wide_;
  bool avx512_;
};

// Depends on nothing but its arguments, so a failing picture comes back the same on the next run.
// The arithmetic is unsigned, so overflow wraps and negative coordinates are allowed.
uint32_t Hash(int x, int y, int c, uint32_t seed) {
  uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(c) * 83492791u ^ seed;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return h;
}

enum class Content { kNoise, kGradient, kExtremes, kAnyWord };

// Noise: any sample anywhere. Gradient: a slow ramp per channel. Extremes:
// only 0 and full scale, the worst case for rounding the weights.
template <typename T>
Image<T> Picture(const PixelFormat& format, const Rect& rect, Content content) {
  Image<T> image(format, rect);
  for (int y = rect.top; y < rect.bottom; ++y)
    for (int x = rect.left; x < rect.right; ++x)
      for (int c = 0; c < format.totalChannels; ++c) {
        int v = 0;
        switch (content) {
          // The modulus is kMax + 1 so that full scale itself can occur: 0 to 255, or 0 to 32768.
          case Content::kNoise: v = int(Hash(x, y, c, 7) % uint32_t(kMax<T> + 1)); break;
          // The ramp wraps at full scale. In 8 bits, channel 0 of row 0 has 252 at x = 36 and 259
          // % 256 = 3 at x = 37, so the gradient holds sharp edges too.
          case Content::kGradient: v = (x * (c + 1) * 7 + y * 5) % (kMax<T> + 1); break;
          case Content::kExtremes: v = Hash(x, y, c, 11) & 1 ? kMax<T> : 0; break;
          // In 16 bits this covers the full word, including values above 32768 that the other
          // contents never produce.
          case Content::kAnyWord: v = int(Hash(x, y, c, 5) % (sizeof(T) == 1 ? 256u : 65536u)); break;
        }
        image.PixelAddress(x, y)[c] = T(v);
      }
  return image;
}

// Maps the whole source onto destRect but computes just the pixels of tile, so a tile run and a
// whole run share one scale and can be compared pixel by pixel.
template <typename T>
Image<T> Halved(const Image<T>& source, const Rect& destRect, const Rect& tile, int filter, bool fixed, bool wide,
                bool avx512 = true) {
  // Must stay alive until after Resample: its destructor puts the former switches back.
  Switches switches(fixed, wide, avx512);
  Image<T> out(source.format, tile);
  out.Resample(source, source.GetRect(), destRect, filter);
  return out;
}

// The largest sample difference of two images over r (all of a by default).
template <typename T>
int MaxDifference(const Image<T>& a, const Image<T>& b, const Rect& area = Rect()) {
  int most = 0;
  // Coordinates are those of the pictures, not offsets, so both images must cover the area that is
  // compared.
  const Rect r = area.IsEmpty() ? a.GetRect() : area;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      for (int c = 0; c < a.format.totalChannels; ++c)
        most = std::max(most, std::abs(int(a.PixelAddress(x, y)[c]) - int(b.PixelAddress(x, y)[c])));
  return most;
}

const PixelFormat kGray(kColorModelGray, 1, false, 1, 1);
const PixelFormat kGrayAlpha(kColorModelGray, 1, true, 1, 1);

// One geometry and filter to run. The tile is given in coordinates of the halved rectangle, not of
// the source.
struct HalvingCase {
  const char* name;
  int filter;
  PixelFormat format;
  Rect source;
  Rect tile;  // of the halved rectangle; empty for all of it
};

// Widths around the 16-sample steps and the 256-column blocks of the 16-bit
// pairs, tiles inside the image and reaching past its edges.
const HalvingCase kCases[] = {
    {"gray 2x2", kResampleLinear, kGray, {0, 0, 2, 2}, {}},
    {"gray wide", kResampleLinear, kGray, {0, 0, 1030, 12}, {}},
    {"rgb small", kResampleLinear, PixelFormat::RGB(), {0, 0, 14, 10}, {}},
    {"rgb one block and a bit", kResampleLinear, PixelFormat::RGB(), {0, 0, 518, 16}, {}},
    {"rgb blocks", kResampleLinear, PixelFormat::RGB(), {0, 0, 1098, 22}, {}},
    {"rgb offset", kResampleLinear, PixelFormat::RGB(), {5, 3, 405, 43}, {}},
    {"rgba", kResampleLinear, PixelFormat::RGBA(), {0, 0, 530, 18}, {}},
    {"gray and alpha", kResampleLinear, kGrayAlpha, {0, 0, 1098, 14}, {}},
    {"rgb cubic", kResampleCubic, PixelFormat::RGB(), {0, 0, 666, 20}, {}},
    {"rgba cubic", kResampleCubic, PixelFormat::RGBA(), {0, 0, 98, 14}, {}},
    {"rgb inner tile", kResampleLinear, PixelFormat::RGB(), {0, 0, 1200, 40}, {301, 4, 577, 15}},
    {"rgb edge tile", kResampleLinear, PixelFormat::RGB(), {0, 0, 1200, 40}, {-3, -2, 37, 7}},
    {"gray one column tile", kResampleLinear, kGray, {0, 0, 200, 20}, {99, 0, 100, 10}},
    // Five rows out widen the kernel to 2: weights of exact eighths, whole 8-bit sums.
    {"rgb whole sums", kResampleLinear, PixelFormat::RGB(), {0, 0, 1202, 10}, {}},
    {"rgba whole sums", kResampleLinear, PixelFormat::RGBA(), {0, 0, 530, 10}, {}},
    {"gray whole sums", kResampleLinear, kGray, {0, 0, 1030, 10}, {}},
    {"gray and alpha whole sums", kResampleLinear, kGrayAlpha, {0, 0, 1030, 10}, {}},
    {"rgb whole sums tile", kResampleLinear, PixelFormat::RGB(), {0, 0, 1202, 10}, {17, 1, 433, 4}},
    // Around the four-pixel steps of the 16-bit pair rows, and tiles of odd
    // height that start on an odd row.
    {"rgb five columns", kResampleLinear, PixelFormat::RGB(), {0, 0, 10, 14}, {}},
    {"rgb six columns", kResampleLinear, PixelFormat::RGB(), {0, 0, 12, 8}, {}},
    {"rgb nine columns", kResampleLinear, PixelFormat::RGB(), {0, 0, 18, 22}, {}},
    {"rgb odd rows tile", kResampleLinear, PixelFormat::RGB(), {0, 0, 202, 30}, {3, 1, 98, 8}},
};

// Runs one case five ways: the portable code as reference, the wide kernels with the AVX-512
// switch on and off, the float pass, and the whole rectangle to hold the tile against.
template <typename T>
void CheckCase(const HalvingCase& hc, Content content) {
  // The origin and the size are halved separately, so an odd origin still gives an exact 2:1 size.
  // Source {5, 3, 405, 43} becomes {2, 1, 202, 21}: 400 x 40 turns into 200 x 20.
  const Rect half(hc.source.left / 2, hc.source.top / 2, hc.source.left / 2 + hc.source.Width() / 2,
                  hc.source.top / 2 + hc.source.Height() / 2);
  const Rect tile = hc.tile.IsEmpty() ? half : hc.tile;
  SCOPED_TRACE(std::string(hc.name) + (sizeof(T) == 1 ? ", 8-bit" : ", 16-bit") + ", content " +
               std::to_string(int(content)));
  const Image<T> source = Picture<T>(hc.format, hc.source, content);
  const Image<T> portable = Halved(source, half, tile, hc.filter, true, false);
  const Image<T> wide = Halved(source, half, tile, hc.filter, true, true);
  const Image<T> avx2 = Halved(source, half, tile, hc.filter, true, true, false);
  const Image<T> floats = Halved(source, half, tile, hc.filter, false, true);
  const Image<T> whole = Halved(source, half, half, hc.filter, true, true);
  EXPECT_EQ(MaxDifference(portable, wide), 0);
  EXPECT_EQ(MaxDifference(portable, avx2), 0);
  // The fixed kernels must agree to the bit, but the float pass rounds differently, so one code
  // value of difference is allowed here.
  EXPECT_LE(MaxDifference(wide, floats), 1);
  // A tile may reach past the halved picture, where the whole run has no pixels. The edge tile
  // {-3, -2, 37, 7} is therefore compared over {0, 0, 37, 7}.
  EXPECT_EQ(MaxDifference(wide, whole, tile.Intersected(half)), 0) << "a tile differs from the whole";
}

// kAnyWord is left out here because its 16-bit samples can exceed full scale, where closeness to
// the float pass is not asked for.
TEST(FixedHalvingTest, KernelsAgreeAndStayWithinOneCodeValueOfTheFloatPass) {
  for (const HalvingCase& hc : kCases)
    for (const Content content : {Content::kNoise, Content::kGradient, Content::kExtremes}) {
      CheckCase<unsigned char>(hc, content);
      CheckCase<unsigned short>(hc, content);
    }
}

// Samples past 32768 are no picture, but every kernel still gives the
// portable samples for them.
TEST(FixedHalvingTest, KernelsAgreeOnSamplesPastTheScale) {
  for (const HalvingCase& hc : kCases) {
    SCOPED_TRACE(hc.name);
    const Rect half(hc.source.left / 2, hc.source.top / 2, hc.source.left / 2 + hc.source.Width() / 2,
                    hc.source.top / 2 + hc.source.Height() / 2);
    const Image<unsigned short> source = Picture<unsigned short>(hc.format, hc.source, Content::kAnyWord);
    // The float pass is not consulted here; the portable result is the sole reference.
    const Image<unsigned short> portable = Halved(source, half, half, hc.filter, true, false);
    EXPECT_EQ(MaxDifference(portable, Halved(source, half, half, hc.filter, true, true)), 0);
    EXPECT_EQ(MaxDifference(portable, Halved(source, half, half, hc.filter, true, true, false)), 0);
  }
}

// Fills 64 * 3 samples from the start of each row, which relies on the pixels of a row lying next
// to each other.
template <typename T>
Image<T> Flat(int value) {
  Image<T> image(PixelFormat::RGB(), Rect(0, 0, 64, 8));
  for (int y = 0; y < 8; ++y) std::fill_n(image.PixelAddress(0, y), 64 * 3, T(value));
  return image;
}

// A flat picture halves to itself: the weights sum exactly to one.
TEST(FixedHalvingTest, FlatPicturesKeepTheirValue) {
  // Full scale and its neighbours matter most: weights summing slightly off one would shift or
  // clip them. Corner pixels are among those read, so the handling of taps at the border has to
  // keep the sum as well.
  for (const int value : {0, 1, 128, 255}) {
    const Image<unsigned char> source = Flat<unsigned char>(value);
    const Image<unsigned char> out = Halved(source, Rect(0, 0, 32, 4), Rect(0, 0, 32, 4), kResampleLinear, true, true);
    EXPECT_EQ(out.PixelAddress(5, 2)[1], value);
    EXPECT_EQ(out.PixelAddress(31, 3)[2], value);
  }
  for (const int value : {0, 1, 16384, 32767, 32768}) {
    const Image<unsigned short> source = Flat<unsigned short>(value);
    const Image<unsigned short> out = Halved(source, Rect(0, 0, 32, 4), Rect(0, 0, 32, 4), kResampleCubic, true, true);
    EXPECT_EQ(out.PixelAddress(5, 2)[1], value);
    EXPECT_EQ(out.PixelAddress(0, 0)[0], value);
  }
}

// The 2000-column halving's weights, the cubic's and ones off 2^-7 steps.
TEST(FixedHalvingTest, WholeSumsOnlyWhereSevenBitsAreAsClose) {
  struct Case {
    float weights[4];
    bool whole;
    int32_t high[4];
  };
  // Whole weights are in 128ths. In the first case 0.0938519 * 128 = 12.013 and 0.406148 * 128 =
  // 51.987 round to 12 and 52, and 12 + 52 + 52 + 12 = 128, so the sum stays exact.
  const Case cases[] = {
      {{0.0938519f, 0.406148f, 0.406148f, 0.0938519f}, true, {12, 52, 52, 12}},  // 12.013 / 128
      {{0.125f, 0.375f, 0.375f, 0.125f}, true, {16, 48, 48, 16}},
      {{0.1110f, 0.3890f, 0.3890f, 0.1110f}, false, {}},  // 14.21 / 128
      {{-0.0625f, 0.5625f, 0.5625f, -0.0625f}, false, {}},  // negative
      {{0.0f, 1.0f, 0.0f, 0.0f}, false, {}},                  // 128 is no signed byte
  };
  for (const Case& c : cases) {
    fixed_halving::Taps taps;
    EXPECT_EQ(fixed_halving::QuantiseWhole(c.weights, taps), c.whole) << c.weights[0];
    EXPECT_EQ(taps.whole, c.whole);
    // The weights in high are compared just for accepted cases; for a refused one the test asks
    // for no particular values.
    if (c.whole) {
      for (int k = 0; k < 4; ++k) EXPECT_EQ(taps.high[k], c.high[k]);
    }
  }
}

TEST(FixedHalvingTest, QuantisedWeightsSumExactly) {
  // A symmetric set, one with negative outer weights, and an uneven one whose weights have no
  // exact binary form, so rounding has to be made up for.
  const float weights[][4] = {{0.0938519f, 0.406148f, 0.406148f, 0.0938519f},
                              {-0.0625f, 0.5625f, 0.5625f, -0.0625f},
                              {0.1f, 0.2f, 0.3f, 0.4f}};
  for (const auto& w : weights) {
    const fixed_halving::Taps eight = fixed_halving::Quantise<unsigned char>(w);
    const fixed_halving::Taps sixteen = fixed_halving::Quantise<unsigned short>(w);
    int32_t sum8 = 0, sum16 = 0;
    for (int k = 0; k < 4; ++k) {
      sum8 += eight.high[k];
      EXPECT_EQ(eight.low[k], 0);
      // A 16-bit weight is split as high * 128 + low in units of 2^-22. For 0.1 that is about
      // 419430 = 3276 * 128 + 102. Since low stays within 0 to 127, a negative weight carries its
      // sign in high.
      sum16 += sixteen.high[k] * 128 + sixteen.low[k];
      EXPECT_GE(sixteen.low[k], 0);
      EXPECT_LT(sixteen.low[k], 128);
      EXPECT_NEAR(double(sixteen.high[k] * 128 + sixteen.low[k]) / 4194304.0, double(w[k]), 1e-6);
    }
    // The 8-bit weights are in units of 2^-14 and have no low part, so high alone must add up to
    // 16384.
    EXPECT_EQ(sum8, 1 << 14);
    EXPECT_EQ(sum16, 1 << 22);
  }
}

// Two rows at once give the samples of two single rows, kernels on or off,
// for counts around the 16- and 32-sample steps and taps that differ
// between rows.
template <typename T>
void CheckTwoRowsAtOnce() {
  // One set is all positive and the other has negative ends, so using the wrong taps for a row
  // would show in the output.
  const float firstWeights[4] = {0.0938519f, 0.406148f, 0.406148f, 0.0938519f};
  const float secondWeights[4] = {-0.0625f, 0.5625f, 0.5625f, -0.0625f};
  const fixed_halving::Taps first = fixed_halving::Quantise<T>(firstWeights);
  const fixed_halving::Taps second = fixed_halving::Quantise<T>(secondWeights);
  const bool eightBit = sizeof(T) == 1;
  // Counts just below, at and above a step exercise the leftover samples: 5 and 15 never fill a
  // 16-sample step, while 95 is two steps of 32 and 31 over.
  for (const size_t count : {size_t(5), size_t(15), size_t(16), size_t(17), size_t(31), size_t(32), size_t(33),
                             size_t(95), size_t(200)}) {
    for (const bool whole : {false, true}) {
      // Whole sums exist for 8-bit samples alone, so the 16-bit run skips this round.
      if (whole && !eightBit) continue;
      // 8-bit intermediates at 64 or 128 x a sample; 16-bit ones biased
      // samples, both with their extremes.
      std::vector<std::vector<int16_t>> rows(6, std::vector<int16_t>(count));
      for (size_t k = 0; k < rows.size(); ++k)
        for (size_t i = 0; i < count; ++i) {
          const uint32_t h = Hash(int(i), int(k), 0, 3);
          // The largest 8-bit value, 255 * 128 = 32640, still fits int16_t. The 16-bit samples are
          // shifted down by 16384, so 0 to 32768 becomes -16384 to 16384, and about a quarter of
          // them are put at one end or the other.
          rows[k][i] = eightBit ? int16_t(int(h % 256u) * (whole ? 128 : 64))
                                : int16_t(h % 4 == 0 ? (h & 4 ? 16384 : -16384) : int(h % 32769u) - 16384);
        }
      const int16_t* pointers[6];
      for (size_t k = 0; k < 6; ++k) pointers[k] = rows[k].data();
      std::vector<T> expectFirst(count), expectSecond(count);
      // The expected rows come from the single-row routine with its wide argument off.
      // Neighbouring output rows lie two source rows apart, so the first uses rows 0 to 3, the
      // second rows 2 to 5, and six rows serve both.
      fixed_halving::CombineRows(pointers, first, count, expectFirst.data(), whole, false);
      fixed_halving::CombineRows(pointers + 2, second, count, expectSecond.data(), whole, false);
      for (const bool wide : {false, true}) {
        Switches switches(true, true, false);
        SCOPED_TRACE(std::to_string(count) + (eightBit ? " 8-bit" : " 16-bit") + (whole ? " whole" : "") +
                     (wide ? " wide" : ""));
        // Fresh zeroed outputs for each setting, so samples left over from the previous run cannot
        // hide ones that were not written.
        std::vector<T> outFirst(count), outSecond(count);
        fixed_halving::CombineTwoRows(pointers, first, second, count, outFirst.data(), outSecond.data(), whole,
                                      wide);
        EXPECT_EQ(outFirst, expectFirst);
        EXPECT_EQ(outSecond, expectSecond);
      }
    }
  }
}

TEST(FixedHalvingTest, TwoRowsAtOnceMatchTwoSingleRows) {
  CheckTwoRowsAtOnce<unsigned char>();
  CheckTwoRowsAtOnce<unsigned short>();
}

}  // namespace
