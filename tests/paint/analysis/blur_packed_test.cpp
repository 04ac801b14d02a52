/*
 * Compares the blur of packed pixels, whose channels sit side by side in one buffer, with two
 * references: the one-channel engine run on each channel, and the baseline vector level. Pictures
 * come from a seeded generator, are copied byte for byte, blurred both ways and compared with
 * memcmp, so a single differing bit counts. The vector level is shared state: the comparison
 * helpers step it through the levels the machine has and put the best one back at the end. Two
 * further tests cover the rule for when the packed route applies and the rows an aborted blur
 * leaves behind.
 */
#include "paint/analysis/blur_packed.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "paint/analysis/blur.h"
#include "paint/analysis/blur_plan.h"
#include "paint/analysis/blur_vector.h"
#include "paint/analysis/blur_test_levels.h"

namespace {

using blur_test::FormatOf;

struct Case {
  Rect image;
  Rect bounds;
  float sigmaX, sigmaY;
};

// Origins off zero and negative (the reduced lattice is anchored at 0),
// bounds inside, across and beyond the image, narrower than a factor,
// factors that differ between the axes, and both sides of the first
// decimation threshold of integer samples.
const Case kCases[] = {
    {Rect(0, 0, 61, 47), Rect(0, 0, 61, 47), 6.0f, 6.0f},
    {Rect(0, 0, 61, 47), Rect(0, 0, 61, 47), 5.4647f, 5.4647f},
    {Rect(-13, -7, 50, 41), Rect(-13, -7, 50, 41), 6.0f, 11.5f},
    {Rect(5, 3, 90, 40), Rect(20, 10, 61, 33), 12.0f, 6.0f},
    {Rect(5, 3, 90, 40), Rect(30, 20, 31, 21), 7.0f, 7.0f},
    {Rect(0, 0, 70, 70), Rect(-20, 50, 200, 300), 12.0f, 6.5f},
    {Rect(-40, -40, 40, 40), Rect(-1, -3, 2, 3), 30.0f, 30.0f},
    {Rect(0, 0, 9, 200), Rect(0, 0, 9, 200), 6.0f, 24.0f},
    {Rect(0, 0, 300, 5), Rect(0, 0, 300, 5), 40.0f, 6.0f},
    {Rect(0, 0, 2, 2), Rect(0, 0, 2, 2), 6.0f, 6.0f},
};

// Fills the whole buffer, any padding at the row ends included, since rowStride counts samples
// from one row to the next. The later memcmp over rowBytes times height therefore looks at known
// bytes throughout.
template <typename T>
void FillRandom(Image<T>& image, unsigned seed) {
  std::mt19937 random(seed);
  T* first = reinterpret_cast<T*>(image.buffer.pixels);
  const size_t count = size_t(image.rowStride) * size_t(image.GetRect().Height());
  // Two-byte samples run from 0 to 32768 here, not to 65535; one-byte samples use their full
  // range.
  const int top = sizeof(T) == 1 ? 255 : 32768;
  for (size_t i = 0; i < count; ++i)
    first[i] = T(std::uniform_int_distribution<int>(0, top)(random));
}

// Packed blurs against the one-channel engine on each channel of a copy.
template <typename T>
void ExpectPackedMatchesEachChannel(int channels) {
  for (BlurVectorLevel level :
       {BlurVectorLevel::kBaseline, BlurVectorLevel::kAvx2, BlurVectorLevel::kAvx512}) {
    if (level > BestBlurVectorLevel()) continue;
    SetBlurVectorLevel(level);
    for (const Case& c : kCases) {
      for (int edgeMode : {1, 0}) {
        Image<T> image(FormatOf(channels), c.image);
        // The seed depends on width and channel count alone, so a case gets the same picture at
        // each level and in both edge modes: 61 wide with 3 channels gives seed 430.
        FillRandom(image, unsigned(c.image.Width() * 7 + channels));
        const size_t bytes = size_t(image.buffer.rowBytes) * size_t(c.image.Height());
        Image<T> expected(image.format, c.image);
        // Both images start from the same bytes, so comparing whole buffers also catches a write
        // outside the bounds or into padding.
        std::memcpy(expected.buffer.pixels, image.buffer.pixels, bytes);
        BlurPlan plan;
        plan.Build(c.sigmaX, c.sigmaY, c.bounds, edgeMode, DirectBlurSigma<T>());
        // If the packed route declined this plan, the comparison below would say nothing about the
        // packed code, so that ends the test here.
        ASSERT_TRUE(PackedDecimationServes(plan, c.image, channels)) << c.sigmaX;
        for (int ch = 0; ch < channels; ++ch) {
          // A view of one channel inside the packed buffer: it starts ch samples into the first
          // pixel and steps by pixelStride, so blurring it writes straight into expected. The row
          // stride is passed in bytes, hence the factor sizeof(T).
          SingleChannelImage<T> channel(KWImageBuffer::Wrap(
              reinterpret_cast<T*>(expected.buffer.pixels) + ch, c.image, int(sizeof(T)),
              expected.pixelStride, int(expected.rowStride * sizeof(T))));
          plan.ApplyRounded(channel, nullptr, nullptr, 0.0, 1.0, BlurRounding::kFloorHalfUp);
        }
        BlurImage(image, c.bounds, c.sigmaX, c.sigmaY, edgeMode, nullptr, nullptr, 0.0, 1.0);
        EXPECT_EQ(std::memcmp(image.buffer.pixels, expected.buffer.pixels, bytes), 0)
            << "level " << int(level) << " image " << c.image.Width() << "x"
            << c.image.Height() << " sigma " << c.sigmaX << "/" << c.sigmaY << " edge mode "
            << edgeMode << " channels " << channels;
      }
    }
  }
  SetBlurVectorLevel(BestBlurVectorLevel());
}

TEST(BlurPackedTest, AllChannelsAtOnceGiveEachChannelsBitsAtEveryLevel) {
  for (int channels : {1, 3, 4}) {
    ExpectPackedMatchesEachChannel<unsigned char>(channels);
    ExpectPackedMatchesEachChannel<unsigned short>(channels);
  }
}

// The vector levels against the baseline on the same picture, through the
// entry point, at the small decimated sigmas the preview and toolkit use most:
// the same bytes, rows and widths chosen to leave tails after the vector
// blocks.
template <typename T>
void ExpectEveryLevelGivesTheBaselinesBytes(int channels) {
  for (const Rect& rect : {Rect(0, 0, 203, 61), Rect(-3, 2, 74, 35)}) {
    for (float sigma : {3.0f, 5.0f, 10.0f}) {
      Image<T> source(FormatOf(channels), rect);
      FillRandom(source, unsigned(rect.Width() + channels));
      const size_t bytes = size_t(source.buffer.rowBytes) * size_t(rect.Height());
      // The baseline level has to stay first in the list below, because its bytes are what the
      // later levels are compared with.
      std::vector<unsigned char> baseline;
      for (BlurVectorLevel level :
           {BlurVectorLevel::kBaseline, BlurVectorLevel::kAvx2, BlurVectorLevel::kAvx512}) {
        if (level > BestBlurVectorLevel()) continue;
        SetBlurVectorLevel(level);
        Image<T> image(source.format, rect);
        std::memcpy(image.buffer.pixels, source.buffer.pixels, bytes);
        BlurImage(image, rect, sigma, sigma, 1, nullptr, nullptr, 0.0, 1.0);
        const auto* first = reinterpret_cast<const unsigned char*>(image.buffer.pixels);
        if (level == BlurVectorLevel::kBaseline) {
          baseline.assign(first, first + bytes);
          continue;
        }
        EXPECT_EQ(std::memcmp(first, baseline.data(), bytes), 0)
            << "level " << int(level) << " " << rect.Width() << "x" << rect.Height()
            << " sigma " << sigma << " channels " << channels;
      }
    }
  }
  SetBlurVectorLevel(BestBlurVectorLevel());
}

TEST(BlurPackedTest, EveryVectorLevelGivesTheBaselinesBytes) {
  for (int channels : {1, 3, 4}) {
    ExpectEveryLevelGivesTheBaselinesBytes<unsigned char>(channels);
    ExpectEveryLevelGivesTheBaselinesBytes<unsigned short>(channels);
  }
}

TEST(BlurPackedTest, ServesOnlyWhereBothAxesAreDecimatedAndSomethingIsWritten) {
  struct Serves {
    float sigmaX, sigmaY;
    Rect bounds;
    bool serves;
  };
  const Rect image(0, 0, 50, 50);
  // The plans are built with the default direct sigma, so 3.0 decimates and 2.7 does not. The
  // fourth bounds lie outside the 50 x 50 image and the fifth are zero wide, so neither leaves a
  // pixel to write.
  const Serves cases[] = {
      {3.0f, 3.0f, image, true},
      {2.7f, 3.0f, image, false},  // X undecimated
      {3.0f, 1.0f, image, false},  // Y undecimated
      {3.0f, 3.0f, Rect(60, 60, 70, 70), false},
      {3.0f, 3.0f, Rect(10, 10, 10, 20), false},
  };
  for (const Serves& c : cases) {
    BlurPlan plan;
    plan.Build(c.sigmaX, c.sigmaY, c.bounds, 1);
    EXPECT_EQ(PackedDecimationServes(plan, image, 3), c.serves) << c.sigmaX << "," << c.sigmaY;
  }
}

struct AbortAt final : AbortTester {
  explicit AbortAt(int poll) : at(poll) {}
  // Counts before comparing, so AbortAt(2) lets the first poll pass and answers true from the
  // second on.
  bool IsAborted() override { return ++polls >= at; }
  int at;
  int polls = 0;
};

// The output rows are made top to bottom: an abort leaves finished rows above
// rows it has not touched.
TEST(BlurPackedTest, AbortLeavesFinishedRowsAboveUntouchedOnes) {
  const Rect r(0, 0, 64, 80);
  Image<unsigned char> original(PixelFormat::RGB(), r);
  FillRandom(original, 3);
  const size_t rowBytes = size_t(original.buffer.rowBytes);
  auto copy = [&] {
    Image<unsigned char> c(original.format, r);
    std::memcpy(c.buffer.pixels, original.buffer.pixels, rowBytes * 80);
    return c;
  };
  Image<unsigned char> image = copy();
  Image<unsigned char> blurred = copy();
  AbortAt abort(2);
  EXPECT_THROW(BlurImage(image, r, 3.0f, 3.0f, 1, &abort, nullptr, 0.0, 1.0),
               RenderAbortException);
  BlurImage(blurred, r, 3.0f, 3.0f, 1, nullptr, nullptr, 0.0, 1.0);
  auto sameRow = [&](const Image<unsigned char>& a, const Image<unsigned char>& b, int y) {
    return std::memcmp(a.PixelAddress(0, y), b.PixelAddress(0, y), 64 * 3) == 0;
  };
  // Stops at the first row that differs from the finished blur. That row must lie strictly inside
  // the picture, or the abort struck before a row was done or after the last one. From there down
  // the rows must equal the source, which rules out a half-written row.
  int y = 0;
  while (y < 80 && sameRow(image, blurred, y)) ++y;
  EXPECT_GT(y, 0);
  EXPECT_LT(y, 80);
  for (; y < 80; ++y) EXPECT_TRUE(sameRow(image, original, y)) << y;
}

}  // namespace
