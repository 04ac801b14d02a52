/*
 * Checks the integer sweep that blurs 8-bit samples with weights summing to 2^14. Patterns are
 * painted into images, a BlurPlan supplies the two kernels, and FixedBlur runs the sweep directly
 * so that its output can be compared with FloatBlur or with its own output at the baseline vector
 * level. Against the float passes one level of difference is allowed, while comparisons between
 * integer results demand equal samples. Later tests go through BlurImage and BlurPlan::Apply to
 * compare strided with packed channels and pieces with whole pictures, and to check flat images.
 */
#include "paint/analysis/blur_fixed_point.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "paint/analysis/blur.h"
#include "paint/analysis/blur_passes.h"
#include "paint/analysis/blur_plan.h"
#include "paint/analysis/blur_vector.h"
#include "paint/analysis/blur_test_levels.h"

namespace {

using blur_test::AtEachLevel;
using blur_test::FormatOf;

// Every sigma below the first one decimated for integer samples takes the
// integer sweep: float samples decimate from 2.7324 on, 8-bit ones from
// 5.4647 (18 folded taps).
const float kSigmas[] = {0.3f, 0.5f, 1.0f, 1.3f, 2.0f, 2.5f, 2.7323f, 2.7324f, 3.0f, 4.0f, 5.0f,
                         5.4646f};
// Passed to BlurPlan::Build so that sigmas from 2.7324 to 5.4646 stay undecimated, as they do for
// 8-bit samples. Otherwise the residual kernels would not hold the entire blur.
constexpr float kDirect = DirectBlurSigma<unsigned char>();

using Pattern = std::function<unsigned char(int x, int y, int c)>;

// The pattern receives image coordinates, not buffer offsets, and is called row by row with the
// channel innermost. That order matters for patterns that keep state. Row padding is not set.
Image<unsigned char> MakeImage(const Rect& rect, int channels, const Pattern& pattern) {
  Image<unsigned char> image(FormatOf(channels), rect);
  for (int y = rect.top; y < rect.bottom; ++y)
    for (int x = rect.left; x < rect.right; ++x)
      for (int c = 0; c < channels; ++c) image.PixelAddress(x, y)[c] = pattern(x, y, c);
  return image;
}

// The samples depend on the order of the calls, not on the coordinates. The generator is held by a
// shared_ptr, so copies of the pattern continue one common sequence, and painting twice with the
// same pattern gives two different images.
Pattern RandomPattern(unsigned seed) {
  auto random = std::make_shared<std::mt19937>(seed);
  // A quarter of the samples at 255, in runs, so the top of the range is met.
  return [random](int, int, int) {
    const int v = std::uniform_int_distribution<int>(0, 255 + 64)(*random);
    return (unsigned char)std::min(v, 255);
  };
}

// Edges where the kernels' rounding errors add up on one side: black and
// white steps, lines, points and a fine checkerboard.
const std::vector<Pattern>& EdgePatterns() {
  static const std::vector<Pattern> patterns = {
      [](int x, int, int) { return (unsigned char)(x < 17 ? 0 : 255); },
      [](int, int y, int c) { return (unsigned char)(y < 9 ? 255 : c * 40); },
      [](int x, int y, int) { return (unsigned char)(x + y < 30 ? 255 : 0); },
      [](int x, int y, int) { return (unsigned char)(x == 20 || y == 11 ? 255 : 0); },
      [](int x, int y, int) { return (unsigned char)(x == 20 && y == 11 ? 255 : 0); },
      [](int x, int y, int) { return (unsigned char)((x + y) % 2 ? 255 : 0); },
      [](int x, int, int) { return (unsigned char)(x % 7 < 3 ? 255 : 0); },
  };
  return patterns;
}

// The float sweep: each channel through FilterRows and FilterColumns and
// stored as floor(v + 0.5).
void FloatBlur(Image<unsigned char>& image, const BlurPlan& plan) {
  // Channels are blurred one by one in a plane of their own, so no rounding to 8 bits happens
  // between the row and column passes.
  const Rect& r = image.GetRect();
  for (int c = 0; c < image.format.totalChannels; ++c) {
    FloatPlane plane(r);
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) plane.At(x, y) = image.PixelAddress(x, y)[c];
    FilterRows(plane, plan.residualX, plan.edgeMode, nullptr);
    FilterColumns(plane, plan.residualY, plan.edgeMode, nullptr);
    // Halves go up: 127.5 becomes 128. The clamp comes before the cast, because converting a float
    // outside the target's range is undefined.
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        image.PixelAddress(x, y)[c] =
            (unsigned char)std::clamp(std::floor(plane.At(x, y) + 0.5f), 0.0f, 255.0f);
  }
}

// Blurs the packed pixels in place, all channels in one call. It uses only the plan's residual
// kernels, so the plan must have factor 1 on both axes. The row stride serves as a byte count
// because a sample is one byte.
void FixedBlur(Image<unsigned char>& image, const BlurPlan& plan) {
  SingleChannelImage<unsigned char> pixels(
      KWImageBuffer::Wrap(image.buffer.pixels, image.GetRect(), 1, image.pixelStride,
                          image.rowStride));
  BlurUndecimatedFixedPoint(pixels, image.format.totalChannels, plan.residualX, plan.residualY,
                            plan.edgeMode, nullptr, nullptr);
}

// Over the samples only: rows may be padded.
int LargestDifference(const Image<unsigned char>& a, const Image<unsigned char>& b) {
  // Both images must have the same rectangle and channel count, as the loops take their limits
  // from the first one.
  const Rect& r = a.GetRect();
  const int n = r.Width() * a.format.totalChannels;
  int largest = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int i = 0; i < n; ++i)
      largest = std::max(largest, std::abs(int(a.PixelAddress(r.left, y)[i]) -
                                           int(b.PixelAddress(r.left, y)[i])));
  return largest;
}

bool SameSamples(const Image<unsigned char>& a, const Image<unsigned char>& b) {
  return LargestDifference(a, b) == 0;
}

TEST(BlurFixedPointTest, WeightsSumToExactlyTwoToTheFourteenAndStayNearTheTaps) {
  struct Case {
    float sigma;
    std::vector<int32_t> weights;  // centre, then outwards
  };
  // 2^14 times the normalised taps, the centre halved: sigma 0.5 gives
  // 6443.59, 1744.09, 4.32, whose floors leave 8192 - 8191 = 1 for the
  // largest remainder (the centre's .59); sigma 1 gives 3269.02, 3965.52,
  // 884.83, 72.63, floors 2 short, which go to .83 and .63.
  const Case cases[] = {
      {0.005f, {16384}},
      {0.5f, {12888, 1744, 4}},
      {1.0f, {6538, 3965, 885, 73}},
  };
  // The centre counts once and the outer weights twice: for sigma 0.5, 12888 + 2 * (1744 + 4) =
  // 16384, and for sigma 1, 6538 + 2 * (3965 + 885 + 73) = 16384.
  for (const Case& c : cases) {
    BlurKernel kernel;
    kernel.Build(c.sigma, 1);
    EXPECT_EQ(FixedPointTaps(kernel), c.weights) << "sigma " << c.sigma;
  }
  for (float sigma : kSigmas) {
    BlurKernel kernel;
    kernel.Build(sigma, 1);
    const std::vector<int32_t> w = FixedPointTaps(kernel);
    // The weights hold one side of the symmetric kernel, centre included. A wrong size has to stop
    // the test, since the loops below index the kernel's taps by it.
    ASSERT_EQ(int(w.size()), kernel.Radius() + 1);
    int32_t sum = w[0];
    for (size_t k = 1; k < w.size(); ++k) sum += 2 * w[k];
    EXPECT_EQ(sum, 16384) << "sigma " << sigma;
    // An outer weight is a floor, or a floor plus one, so it stays within 1 of its tap. The centre
    // is rounded at half its size and then doubled, which doubles its error too: 6443.59 becomes
    // 6444, giving 12888 against 12887.18.
    for (size_t k = 0; k < w.size(); ++k)
      EXPECT_LE(std::abs(double(w[k]) - 16384.0 * kernel.taps[size_t(kernel.Radius()) + k]),
                k == 0 ? 2.0 : 1.0)
          << "sigma " << sigma << " tap " << k;
  }
}

struct Shape {
  int width, height;
  float sigmaX, sigmaY;
};

// Rows of n = width * channels samples either side of the 16-sample X and
// 32-sample Y vector blocks, rows narrower than the kernels, one axis left
// as it is, and every sigma.
std::vector<Shape> Shapes() {
  // Widths are multiplied by 1, 3 and 4 channels: 5 pixels of 3 channels make 15 samples, one
  // short of a 16-sample block, and 33 of one channel pass a 32-sample block by one.
  std::vector<Shape> shapes = {{1, 1, 1.0f, 1.0f},   {2, 9, 2.7f, 2.7f},  {15, 4, 0.005f, 2.0f},
                               {16, 7, 2.0f, 0.005f}, {17, 5, 0.5f, 2.5f}, {31, 6, 2.5f, 0.5f},
                               {33, 3, 1.3f, 1.0f},   {5, 23, 2.7323f, 0.3f},
                               {3, 40, 0.5f, 5.4646f}, {40, 3, 5.4646f, 3.0f}};
  for (float sigma : kSigmas) shapes.push_back({47, 13, sigma, sigma});
  return shapes;
}

TEST(BlurFixedPointTest, EveryLevelGivesTheBaselinesBytes) {
  AtEachLevel levels;
  for (const Shape& s : Shapes())
    for (int channels : {1, 3, 4})
      for (int edgeMode : {1, 0}) {
        const Rect rect(-5, 3, -5 + s.width, 3 + s.height);
        const Image<unsigned char> source =
            MakeImage(rect, channels, RandomPattern(unsigned(s.width * 7 + s.height)));
        BlurPlan plan;
        plan.Build(s.sigmaX, s.sigmaY, rect, edgeMode, kDirect);
        // FixedBlur ignores decimation, so a plan with another factor would make this comparison
        // meaningless.
        ASSERT_EQ(plan.preX.factor, 1);
        ASSERT_EQ(plan.preY.factor, 1);
        // The baseline has to be chosen again for each combination, because the loop below leaves
        // another level set.
        SetBlurVectorLevel(BlurVectorLevel::kBaseline);
        Image<unsigned char> expected(source.format, rect);
        expected.CopyFrom(source);
        FixedBlur(expected, plan);
        for (BlurVectorLevel level : levels.Levels()) {
          SetBlurVectorLevel(level);
          Image<unsigned char> image(source.format, rect);
          image.CopyFrom(source);
          FixedBlur(image, plan);
          EXPECT_TRUE(SameSamples(image, expected))
              << "level " << int(level) << " " << s.width << "x" << s.height << " sigma "
              << s.sigmaX << "/" << s.sigmaY << " channels " << channels << " edge mode "
              << edgeMode;
        }
      }
}

TEST(BlurFixedPointTest, NoSampleIsMoreThanOneLevelFromTheFloatBlur) {
  // The rectangle is large enough to hold the steps, lines and points of the edge patterns, such
  // as the point at 20, 11.
  const Rect rect(0, 0, 45, 26);
  std::vector<Pattern> patterns = EdgePatterns();
  for (unsigned seed : {1u, 2u, 3u}) patterns.push_back(RandomPattern(seed));
  for (float sigma : kSigmas)
    for (int channels : {1, 3})
      for (int edgeMode : {1, 0})
        for (size_t p = 0; p < patterns.size(); ++p) {
          BlurPlan plan;
          plan.Build(sigma, sigma, rect, edgeMode, kDirect);
          // The pattern is painted once and then copied. A second MakeImage call would advance a
          // random pattern and give the two blurs different input.
          Image<unsigned char> expected = MakeImage(rect, channels, patterns[p]);
          Image<unsigned char> image(expected.format, rect);
          image.CopyFrom(expected);
          FloatBlur(expected, plan);
          FixedBlur(image, plan);
          EXPECT_LE(LargestDifference(image, expected), 1)
              << "sigma " << sigma << " pattern " << p << " channels " << channels
              << " edge mode " << edgeMode;
        }
}

// One channel of an interleaved image (as the media's masks are blurred)
// gets the bytes that channel has when the packed pixels are blurred.
TEST(BlurFixedPointTest, AStridedChannelGetsThePackedPixelsBytes) {
  const Rect rect(0, 0, 53, 19);
  for (float sigma : kSigmas) {
    // A new pattern with the same seed for each sigma, so they all start from the same picture.
    const Image<unsigned char> source = MakeImage(rect, 3, RandomPattern(9));
    Image<unsigned char> packed(source.format, rect);
    packed.CopyFrom(source);
    BlurImage(packed, rect, sigma, sigma, 1, nullptr, nullptr, 0.0, 1.0);
    for (int c = 0; c < 3; ++c) {
      Image<unsigned char> image(source.format, rect);
      image.CopyFrom(source);
      SingleChannelImage<unsigned char> channel(KWImageBuffer::Wrap(
          image.buffer.pixels + c, rect, 1, image.pixelStride, image.rowStride));
      BlurPlan plan;
      plan.Build(sigma, sigma, rect, 1, kDirect);
      plan.Apply(channel, nullptr, nullptr, 0.0, 1.0);
      // Only the blurred channel is compared, as the other two still hold source samples here
      // while the packed image has them blurred.
      for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x)
          ASSERT_EQ(image.PixelAddress(x, y)[c], packed.PixelAddress(x, y)[c])
              << "sigma " << sigma << " channel " << c << " at " << x << "," << y;
    }
  }
}

// A piece blurred over its support margins gets the whole picture's values.
TEST(BlurFixedPointTest, APieceGetsTheWholePicturesValues) {
  const Rect whole(0, 0, 300, 200);
  const Image<unsigned char> picture = MakeImage(whole, 3, RandomPattern(12345));
  // Two pieces lie inside the picture; the third spans its full width and reaches the bottom, so
  // its margins are cut off on three sides.
  const Rect pieces[] = {Rect(40, 30, 180, 141), Rect(41, 37, 73, 90), Rect(0, 150, 300, 200)};
  for (float sigma : kSigmas) {
    Image<unsigned char> reference(picture.format, whole);
    reference.CopyFrom(picture);
    BlurImage(reference, whole, sigma, sigma, 1, nullptr, nullptr, 0, 1);
    for (const Rect& piece : pieces) {
      // The margin supplies the neighbours that the kernel reaches from the piece's border. It is
      // clipped to the picture, so where the piece touches a picture edge the blur meets that same
      // edge as in the whole picture.
      Image<unsigned char> part(picture.format,
                                piece.Inflated(BlurSupportRadius(sigma)).Intersected(whole));
      part.CopyFrom(picture);
      BlurImage(part, piece, sigma, sigma, 1, nullptr, nullptr, 0, 1);
      // Only the piece is compared. Samples in the margin lack some of their neighbours and may
      // differ.
      for (int y = piece.top; y < piece.bottom; ++y)
        for (int x = piece.left; x < piece.right; ++x)
          for (int c = 0; c < 3; ++c)
            ASSERT_EQ(part.PixelAddress(x, y)[c], reference.PixelAddress(x, y)[c])
                << "sigma " << sigma << " at " << x << "," << y;
    }
  }
}

TEST(BlurFixedPointTest, FlatImagesStayFlatAndAnUnblurredAxisCopies) {
  const Rect rect(0, 0, 40, 12);
  // The values at and next to both ends would reveal a rounding bias or an overflow: a sum of
  // weights one unit off could move a flat area by a level.
  for (int v : {0, 1, 128, 254, 255}) {
    for (float sigma : kSigmas) {
      Image<unsigned char> image =
          MakeImage(rect, 3, [&](int, int, int) { return (unsigned char)v; });
      BlurImage(image, rect, sigma, sigma, 1, nullptr, nullptr, 0, 1);
      for (int y = rect.top; y < rect.bottom; ++y)
        for (int i = 0; i < rect.Width() * 3; ++i)
          ASSERT_EQ(image.PixelAddress(0, y)[i], v) << "sigma " << sigma;
    }
  }
  const Image<unsigned char> source = MakeImage(rect, 1, RandomPattern(4));
  Image<unsigned char> image(source.format, rect);
  image.CopyFrom(source);
  BlurPlan plan;
  // At this sigma the kernel is the single weight 16384, so no neighbour is read and the samples
  // must come back unchanged, in edge mode 0 as well.
  plan.Build(0.005f, 0.005f, rect, 0, kDirect);
  FixedBlur(image, plan);
  EXPECT_TRUE(SameSamples(image, source));
}

}  // namespace
