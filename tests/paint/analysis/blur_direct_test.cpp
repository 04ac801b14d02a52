/*
 * Compares BlurUndecimated, which blurs interleaved pixels in one call, with a reference that
 * takes one channel at a time through a float plane, rows first and columns second. A comparison
 * copies a random image, runs the reference on the copy and the tested blur on the original, then
 * compares the buffers. 16-bit and float samples must agree bit for bit. The vector level is
 * shared state, so the loops over levels set it before both blurs. Other tests go through
 * BlurPlan::Apply and BlurImage, or check aborting and progress.
 */
#include "paint/analysis/blur_direct.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "paint/analysis/blur.h"
#include "paint/analysis/blur_passes.h"
#include "paint/analysis/blur_plan.h"
#include "paint/analysis/blur_vector.h"
#include "paint/analysis/blur_test_levels.h"

namespace {

using blur_test::AtEachLevel;
using blur_test::FormatOf;

const char* LevelName(BlurVectorLevel level) {
  return level == BlurVectorLevel::kAvx512 ? "avx512"
         : level == BlurVectorLevel::kAvx2 ? "avx2"
                                           : "baseline";
}

// Samples over the whole range, the type's top included, so that the clamps
// of the store are reached.
template <typename T>
void FillRandom(T* first, size_t count, unsigned seed) {
  // A fixed seed gives the same samples on each run, so a failing case can be repeated.
  std::mt19937 random(seed);
  for (size_t i = 0; i < count; ++i) {
    if constexpr (std::is_same_v<T, float>) {
      first[i] = std::uniform_real_distribution<float>(-1.0f, 2.0f)(random);
    } else {
      const int top = sizeof(T) == 1 ? 255 : 65535;
      // For 8 bits the draws run from 0 to 255 + 63 = 318, and the 64 values from 255 up all
      // become 255, about a fifth of the samples.
      const int v = std::uniform_int_distribution<int>(0, top + top / 4)(random);
      first[i] = T(std::min(v, top));  // runs of the top value
    }
  }
}

// The undecimated engine as its passes ran one after the other: a float plane
// of the channel, FilterRows, FilterColumns, then floor(v + 0.5) back.
template <typename T>
void ReferenceBlur(SingleChannelImage<T>& channel, const BlurPlan& plan) {
  const Rect& r = channel.GetRect();
  FloatPlane plane(r);
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) plane.At(x, y) = float(channel.At(x, y));
  // Rows go before columns because the two orders round differently in float, and the results are
  // compared bit for bit.
  FilterRows(plane, plan.residualX, plan.edgeMode, nullptr);
  FilterColumns(plane, plan.residualY, plan.edgeMode, nullptr);
  std::vector<int32_t> rounded;
  // The pixel stride makes StoreLine write this channel's samples only; the other channels between
  // them keep their values.
  for (int y = r.top; y < r.bottom; ++y)
    StoreLine(plane.PixelAddress(r.left, y), r.Width(), channel.PixelAddress(r.left, y),
              channel.pixelStride, BlurRounding::kFloorHalfUp, rounded);
}

// The same bytes; 8-bit samples take the integer sweep, which may be a level
// off the float passes.
template <typename T>
bool SameOrWithinALevel(const unsigned char* a, const unsigned char* b, size_t bytes) {
  // A bytewise comparison of floats is stricter than ==, as it tells -0 from 0. Only 8-bit samples
  // get past this line to the tolerant loop.
  if constexpr (!std::is_same_v<T, unsigned char>) return std::memcmp(a, b, bytes) == 0;
  for (size_t i = 0; i < bytes; ++i)
    if (std::abs(int(a[i]) - int(b[i])) > 1) return false;
  return true;
}

// A sigma of 0.005 stands for an axis that is left unblurred.
struct Case {
  int width, height;
  float sigmaX, sigmaY;
};

// Widths either side of the 2048-sample pieces (with 1, 3 and 4 channels),
// images narrower and shorter than the kernels, heights that leave 1..3 rows
// after the four-row steps, one axis unblurred, the largest undecimated
// sigma, and rows that leave tails after 64- and 16-sample vector blocks.
const Case kCases[] = {
    {1, 1, 1.0f, 1.0f},     {1, 9, 1.0f, 1.0f},     {9, 1, 2.7f, 2.7f},  {5, 4, 2.7f, 2.7f},
    {37, 23, 1.0f, 1.0f},   {37, 22, 0.5f, 1.7f},   {31, 21, 0.005f, 1.0f},
    {29, 17, 1.3f, 0.005f}, {700, 9, 1.0f, 2.2f},   {683, 7, 2.7323f, 0.8f},
    {2049, 6, 1.0f, 1.0f},  {2050, 5, 2.5f, 0.3f},  {23, 13, 0.5f, 2.0f},  {64, 11, 2.0f, 0.5f},
};

// Blurs each case in place, once per vector level and edge mode. The function must return void,
// since a failing ASSERT_EQ leaves it by a plain return.
template <typename T>
void ExpectChannelsMatchReference(int channels) {
  AtEachLevel levels;
  for (BlurVectorLevel level : levels.Levels()) {
    SetBlurVectorLevel(level);
    for (const Case& c : kCases) {
      for (int edgeMode : {1, 0}) {
        // The origin is off zero, with a negative left, so that code mistaking image coordinates
        // for buffer offsets would fail here.
        const Rect rect(-3, 5, -3 + c.width, 5 + c.height);
        Image<T> image(FormatOf(channels), rect);
        // The seed depends on the size alone, so each level and edge mode blurs the same samples.
        // The fill runs over whole row strides, which leaves any row padding with known values
        // too.
        FillRandom(reinterpret_cast<T*>(image.buffer.pixels),
                   size_t(image.rowStride) * size_t(c.height), unsigned(c.width * 31 + c.height));
        Image<T> expected(image.format, rect);
        // Whole rows are copied, padding included, because the comparison below covers whole rows.
        // A write into the padding would show up as a difference.
        std::memcpy(expected.buffer.pixels, image.buffer.pixels,
                    size_t(image.buffer.rowBytes) * size_t(c.height));
        BlurPlan plan;
        plan.Build(c.sigmaX, c.sigmaY, rect, edgeMode);
        // The reference applies only the residual kernels. They make up the entire blur only while
        // neither axis is decimated, that is at factor 1.
        ASSERT_EQ(plan.preX.factor, 1);
        ASSERT_EQ(plan.preY.factor, 1);
        for (int ch = 0; ch < channels; ++ch) {
          // The view starts ch samples into the first pixel and steps by whole pixels, so the
          // reference works in place on one channel. The row distance is given in bytes, hence the
          // factor sizeof(T).
          SingleChannelImage<T> channel(KWImageBuffer::Wrap(
              reinterpret_cast<T*>(expected.buffer.pixels) + ch, rect, int(sizeof(T)),
              expected.pixelStride, int(expected.rowStride * sizeof(T))));
          ReferenceBlur(channel, plan);
        }
        // This view starts at the first channel, and the channel count passed below tells the
        // sweep to blur the samples in between as well. With 3 channels, a width of 683 gives rows
        // of 2049 samples, one more than a 2048-sample piece.
        SingleChannelImage<T> pixels(KWImageBuffer::Wrap(
            image.buffer.pixels, rect, int(sizeof(T)), image.pixelStride,
            int(image.rowStride * sizeof(T))));
        BlurUndecimated(pixels, channels, plan.residualX, plan.residualY, edgeMode, nullptr,
                        nullptr);
        const size_t bytes = size_t(image.buffer.rowBytes) * size_t(c.height);
        EXPECT_TRUE(SameOrWithinALevel<T>(image.buffer.pixels, expected.buffer.pixels, bytes))
            << LevelName(level) << " " << c.width << "x" << c.height << " sigma " << c.sigmaX
            << "/" << c.sigmaY << " edge mode " << edgeMode << " channels " << channels;
      }
    }
  }
}

TEST(BlurDirectTest, PackedPixelsGiveTheBitsOfThePassesAtEveryLevel) {
  for (int channels : {1, 3, 4}) {
    ExpectChannelsMatchReference<unsigned char>(channels);
    ExpectChannelsMatchReference<unsigned short>(channels);
    ExpectChannelsMatchReference<float>(channels);
  }
}

// One channel of an interleaved image, through the plan (as the media's
// masks and fields are blurred), against the passes on a copy.
TEST(BlurDirectTest, StridedChannelThroughThePlanGivesTheBitsOfThePasses) {
  AtEachLevel levels;
  for (BlurVectorLevel level : levels.Levels()) {
    SetBlurVectorLevel(level);
    for (const Case& c : kCases) {
      const Rect rect(0, 0, c.width, c.height);
      Image<unsigned short> image(PixelFormat::RGB(), rect);
      FillRandom(reinterpret_cast<unsigned short*>(image.buffer.pixels),
                 size_t(image.rowStride) * size_t(c.height), unsigned(c.height));
      Image<unsigned short> expected(image.format, rect);
      std::memcpy(expected.buffer.pixels, image.buffer.pixels,
                  size_t(image.buffer.rowBytes) * size_t(c.height));
      // The view starts at the second of three channels and points into the image's own buffer, so
      // the image has to outlive it. Comparing the full buffers afterwards also proves that the
      // first and third channels were not touched.
      auto channelOf = [&](Image<unsigned short>& of) {
        return SingleChannelImage<unsigned short>(KWImageBuffer::Wrap(
            reinterpret_cast<unsigned short*>(of.buffer.pixels) + 1, rect, 2, of.pixelStride,
            int(of.rowStride * 2)));
      };
      BlurPlan plan;
      plan.Build(c.sigmaX, c.sigmaY, rect, 1);
      SingleChannelImage<unsigned short> reference = channelOf(expected);
      ReferenceBlur(reference, plan);
      SingleChannelImage<unsigned short> channel = channelOf(image);
      plan.Apply(channel, nullptr, nullptr, 0.0, 1.0);
      const size_t bytes = size_t(image.buffer.rowBytes) * size_t(c.height);
      EXPECT_EQ(std::memcmp(image.buffer.pixels, expected.buffer.pixels, bytes), 0)
          << LevelName(level) << " " << c.width << "x" << c.height << " sigma " << c.sigmaX
          << "/" << c.sigmaY;
    }
  }
}

// BlurImage takes the fused sweep for undecimated sigmas; it must equal the
// per-channel passes there (within a level: 8 bits), and its bounds do not
// limit what is rewritten.
TEST(BlurDirectTest, BlurImageOfAPhotographEqualsThePerChannelPasses) {
  const Rect rect(0, 0, 301, 203);
  // The sigmas stay in the undecimated range, because the reference runs nothing but the plan's
  // residual kernels.
  for (float sigma : {0.6f, 1.0f, 2.0f, 2.73f}) {
    Image<unsigned char> image(PixelFormat::RGBA(), rect);
    FillRandom(image.buffer.pixels, size_t(image.buffer.rowBytes) * 203, 7);
    Image<unsigned char> expected(image.format, rect);
    std::memcpy(expected.buffer.pixels, image.buffer.pixels, size_t(image.buffer.rowBytes) * 203);
    BlurPlan plan;
    plan.Build(sigma, sigma, rect, 1);
    for (int ch = 0; ch < 4; ++ch) {
      SingleChannelImage<unsigned char> channel(
          KWImageBuffer::Wrap(expected.buffer.pixels + ch, rect, 1, 4, expected.rowStride));
      ReferenceBlur(channel, plan);
    }
    BlurImage(image, Rect(10, 10, 20, 20), sigma, sigma, 1, nullptr, nullptr, 0.0, 1.0);
    EXPECT_TRUE(SameOrWithinALevel<unsigned char>(image.buffer.pixels, expected.buffer.pixels,
                                                  size_t(image.buffer.rowBytes) * 203))
        << "sigma " << sigma;
  }
}

// Answers false to the first two polls and true from the third on, so the abort comes after the
// sweep has already asked twice.
class CountingAbort final : public AbortTester {
 public:
  bool IsAborted() override { return ++polls > 2; }
  int polls = 0;
};

TEST(BlurDirectTest, AbortLeavesTheSweepAndProgressEndsAtOne) {
  struct Sink final : ProgressUpdateSink {
    void SetProgress(double f) override { values.push_back(f); }
    std::vector<double> values;
  };
  // The samples are never filled or compared, only the exception and the progress values count.
  // The image needs enough rows for the sweep to poll at least three times.
  Image<unsigned char> image(PixelFormat::RGB(), Rect(0, 0, 50, 200));
  BlurPlan plan;
  plan.Build(1.0f, 1.0f, image.GetRect(), 1);
  SingleChannelImage<unsigned char> pixels(
      KWImageBuffer::Wrap(image.buffer.pixels, image.GetRect(), 1, 3, image.rowStride));
  CountingAbort abort;
  EXPECT_THROW(BlurUndecimated(pixels, 3, plan.residualX, plan.residualY, 1, &abort, nullptr),
               RenderAbortException);
  Sink sink;
  BlurUndecimated(pixels, 3, plan.residualX, plan.residualY, 1, nullptr, &sink);
  // An ASSERT is needed here, as back() on an empty vector is undefined.
  ASSERT_FALSE(sink.values.empty());
  EXPECT_EQ(sink.values.back(), 1.0);
  // Progress may repeat a value but must not fall.
  for (size_t i = 1; i < sink.values.size(); ++i) EXPECT_GE(sink.values[i], sink.values[i - 1]);
}

}  // namespace
