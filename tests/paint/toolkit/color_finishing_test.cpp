/*
 * Checks two finishing steps for pictures: AdjustColors, which works through a ColorAdjuster bound
 * to an image, and the vignette, where a VignetteMask is allocated, built from an ellipse and two
 * noise fields, and then blended in by ApplyVignette. Typed tests run the same cases on 8-bit and
 * 16-bit samples, and the agreement tests at the end compare the two depths with each other. Both
 * operations change the image in place, report progress per row and poll for an abort at row
 * starts, so an aborted picture holds finished rows followed by untouched ones.
 */
#include "paint/toolkit/color_finishing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <limits>
#include <vector>

#include "image/bit_depth.h"
#include "image/sample_picture.h"
#include "paint/toolkit/sample_test_support.h"
#include "paint/toolkit/stroke_test_support.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Full scale in 16 bits is 32768, not 65535, so a sample can be out of range and still fit its
// type.
template <typename T>
constexpr int kMax = sizeof(T) == 1 ? 255 : 32768;

using sample_test::AllSamples;
using sample_test::CountingAbort;
using stroke_test::RecordingProgress;

// Every pixel (r, g, b, a) in 8-bit terms, scaled to the image's depth.
template <typename T>
void FillRgba(Image<T>& image, int r, int g, int b, int a) {
  // To16Bit is given an unsigned char, so the four values must lie in 0..255.
  const auto scale = [](int v) { return T(sizeof(T) == 1 ? v : To16Bit((unsigned char)v)); };
  const Rect& rect = image.GetRect();
  for (int y = rect.top; y < rect.bottom; ++y)
    for (int x = rect.left; x < rect.right; ++x) {
      T* p = image.PixelAddress(x, y);
      // Colour starts at index 1 when alpha is stored first, so the channels are found through the
      // format. Without alpha the last argument is ignored, which is why callers with RGB images
      // pass 0.
      const int first = image.format.FirstColorIndex();
      p[first] = scale(r), p[first + 1] = scale(g), p[first + 2] = scale(b);
      if (image.format.hasAlpha) p[image.format.AlphaIndex()] = scale(a);
    }
}

// A picture with every channel running through its range at several speeds.
template <typename T>
std::shared_ptr<Image<T>> Ramp(int w, int h) {
  // Both sides must be at least 2, because w - 1 and h - 1 are divisors below. The product i *
  // 104729 fits a 32-bit int up to i = 20505, which limits how large a picture may be requested.
  auto image = std::make_shared<Image<T>>(PixelFormat::RGBA(), Rect(0, 0, w, h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      T* p = image->PixelAddress(x, y);
      const int i = y * w + x;
      // The modulus is kMax + 1, so full scale itself can occur as well as 0.
      p[0] = T(i * 7919 % (kMax<T> + 1));
      p[1] = T(i * 104729 % (kMax<T> + 1));
      p[2] = T(x * kMax<T> / (w - 1));
      p[3] = T(y * kMax<T> / (h - 1));
    }
  return image;
}

// Amplitude 0: the vignette edge is the plain ellipse.
std::unique_ptr<NoiseField<double>> FlatNoise() {
  return std::make_unique<NoiseField<double>>(PointD{16, 16}, 0.0, 1, 1.0, false, 0, 0, true);
}

template <typename T>
class FinishingDepthTest : public ::testing::Test {};
using Depths = ::testing::Types<unsigned char, unsigned short>;
TYPED_TEST_SUITE(FinishingDepthTest, Depths);

TYPED_TEST(FinishingDepthTest, ZeroAmountsLeaveTheImageAndReportNothing) {
  using T = TypeParam;
  auto image = Ramp<T>(9, 5);
  const std::vector<int> before = AllSamples(*image);
  ColorAdjuster<T> adjuster(*image);
  RecordingProgress sink;
  CountingAbort abort(100);
  // -0.0 compares equal to 0 and has to take the same early way out. That way lies before the
  // first abort poll and the first progress report, hence the empty list and the zero count below.
  AdjustColors(adjuster, 0.0, 0.0, -0.0, 0.0, &abort, &sink);
  EXPECT_EQ(AllSamples(*image), before);
  EXPECT_TRUE(sink.values.empty());
  EXPECT_EQ(abort.polls, 0);
}

TYPED_TEST(FinishingDepthTest, AlphaSurvivesWhereverItSits) {
  using T = TypeParam;
  // The second format stores alpha first. Code with fixed indices 0..2 would adjust alpha there
  // and miss the last colour.
  for (const PixelFormat& f : {PixelFormat::RGBA(), PixelFormat(kColorModelRGB, 3, true, 1, 0)}) {
    Image<T> image(f, Rect(0, 0, 3, 2));
    FillRgba(image, 90, 140, 200, 77);
    ColorAdjuster<T> adjuster(image);
    // The grey result also pins the order of the steps: warmth has to tint before saturation is
    // removed, since a tint added afterwards would pull the channels apart again.
    AdjustColors(adjuster, 0.3, -1.0, 0.5, 0.2, nullptr, nullptr);
    const T* p = image.PixelAddress(2, 1);
    EXPECT_EQ(p[f.AlphaIndex()], T(sizeof(T) == 1 ? 77 : To16Bit(77)));
    // Saturation -1: grey, read through the alpha position.
    const int first = f.FirstColorIndex();
    EXPECT_EQ(p[first], p[first + 1]);
    EXPECT_EQ(p[first], p[first + 2]);
    EXPECT_GT(p[first], T(0));
  }
}

// Results are truncated to whole samples. In the saturation 1 case grey is about 145.8, so red
// becomes 145.8 - 1.75 x 43.8 = 69.1, stored as 69, and blue becomes 145.8 + 1.75 x 58.2 = 247.6,
// stored as 247.
TEST(AdjustColorsTest, OnePixelPerAmount) {
  const struct {
    double warmth, saturation, contrast, brightness;
    int in[3], out[3];
  } cases[] = {
      {1, 0, 0, 0, {255, 255, 255}, {255, 240, 210}},   // luminance 1.0164 clamps to 1
      {-1, 0, 0, 0, {255, 255, 255}, {209, 255, 255}},  // the cool side mirrors it
      {0, 1, 0, 0, {102, 153, 204}, {69, 158, 247}},    // 1.75 x the distance from grey
      {0, -1, 0, 0, {102, 153, 204}, {145, 145, 145}},  // luminance grey
      {0, 0, 1, 0, {64, 64, 64}, {37, 37, 37}},         // S-curve darkens a quarter grey
      {0, 0, 1, 0, {128, 128, 128}, {128, 128, 128}},   // and keeps mid-grey
      {0, 0, -1, 0, {64, 64, 64}, {87, 87, 87}},        // the inverse flattens
      {0, 0, 0, 1, {128, 128, 128}, {215, 215, 215}},   // mid-grey lifted to about 0.845
      {0, 0, 0, -1, {128, 128, 128}, {39, 39, 39}},
      {0, 0, 0, 2e-5, {128, 128, 128}, {128, 128, 128}},  // below the tone curve's threshold
      {0, 0, 0, 1, {0, 0, 0}, {0, 0, 0}},                 // the curves hold black and white
      {0, 0, 0, 1, {255, 255, 255}, {255, 255, 255}},
      {0, 0, 1, 0, {255, 255, 255}, {255, 255, 255}},
  };
  for (const auto& c : cases) {
    Image<unsigned char> image(PixelFormat::RGB(), Rect(0, 0, 1, 1));
    FillRgba(image, c.in[0], c.in[1], c.in[2], 0);
    ColorAdjuster<unsigned char> adjuster(image);
    AdjustColors(adjuster, c.warmth, c.saturation, c.contrast, c.brightness, nullptr, nullptr);
    const unsigned char* p = image.PixelAddress(0, 0);
    EXPECT_EQ(p[0], c.out[0]) << c.warmth << " " << c.saturation << " " << c.contrast << " " << c.brightness;
    EXPECT_EQ(p[1], c.out[1]) << c.warmth << " " << c.saturation << " " << c.contrast << " " << c.brightness;
    EXPECT_EQ(p[2], c.out[2]) << c.warmth << " " << c.saturation << " " << c.contrast << " " << c.brightness;
  }
}

TYPED_TEST(FinishingDepthTest, HostileAmountsGiveSamplesInRange) {
  using T = TypeParam;
  const struct { double warmth, saturation, contrast, brightness; } cases[] = {
      {0, 0, 0, 2.5},  {0, 0, 0, -2.5}, {kNaN, 0, 0, 0}, {0, kNaN, 0, 0}, {0, 0, kNaN, 0},
      {0, 0, 0, kNaN}, {kInf, -kInf, kInf, -kInf},     {1e9, 1e9, 1e9, 1e9}, {-1e9, -1e9, -1e9, -1e9},
      {1e300, 0, -1e300, 0}, {0, 0, -2.0 / 0.7, 0},  // tan(-pi) in the contrast norm
  };
  for (const auto& c : cases) {
    auto image = Ramp<T>(33, 17);
    ColorAdjuster<T> adjuster(*image);
    AdjustColors(adjuster, c.warmth, c.saturation, c.contrast, c.brightness, nullptr, nullptr);
    // In 16 bits a stray result can land in 32769..65535, which this bound catches. The NaN cases
    // matter because comparisons with NaN are false, so a clamp made of two comparisons can pass
    // it on to the integer conversion.
    for (int v : AllSamples(*image)) ASSERT_LE(v, kMax<T>);
  }
}

TYPED_TEST(FinishingDepthTest, BrightnessAtTheCurvesPoleKeepsBlackAndWhitensTheRest) {
  // Brightness 2.5 makes 1 - L - u reach 0 at black.
  using T = TypeParam;
  Image<T> image(PixelFormat::RGB(), Rect(0, 0, 3, 1));
  // Sample 1 is the nearest to the pole without lying on it: black alone is held at 0, while its
  // direct neighbour already goes to full.
  const T values[] = {0, T(1), T(kMax<T> / 2)};
  for (int x = 0; x < 3; ++x) std::fill(image.PixelAddress(x, 0), image.PixelAddress(x, 0) + 3, values[x]);
  ColorAdjuster<T> adjuster(image);
  AdjustColors(adjuster, 0.0, 0.0, 0.0, 2.5, nullptr, nullptr);
  EXPECT_EQ(image.PixelAddress(0, 0)[0], T(0));
  EXPECT_EQ(image.PixelAddress(1, 0)[0], T(kMax<T>));
  EXPECT_EQ(image.PixelAddress(2, 0)[0], T(kMax<T>));
}

TYPED_TEST(FinishingDepthTest, ProgressPerRowAndAbortAtARowStart) {
  using T = TypeParam;
  // A mask of 0 at strength 1 replaces the pixel, so finished rows can be told from untouched
  // ones. Saturation -1 does the same for the other operation.
  auto mask = std::make_shared<SingleChannelImage<T>>(Rect(0, 0, 5, 4));
  mask->Fill(T(0), mask->GetRect());
  const Pixel<T> black(PixelFormat::RGBA());
  using Operation = std::function<void(Image<T>&, AbortTester*, ProgressUpdateSink*)>;
  const Operation operations[] = {
      [](Image<T>& image, AbortTester* abort, ProgressUpdateSink* sink) {
        ColorAdjuster<T> adjuster(image);
        AdjustColors(adjuster, 0.0, -1.0, 0.0, 0.0, abort, sink);
      },
      [&](Image<T>& image, AbortTester* abort, ProgressUpdateSink* sink) {
        ApplyVignette(image, *mask, 1.0f, black, abort, sink);
      },
  };
  for (const Operation& operation : operations) {
    auto image = Ramp<T>(5, 4);
    const auto before = AllSamples(*image);
    RecordingProgress sink;
    operation(*image, nullptr, &sink);
    EXPECT_EQ(sink.values, (std::vector<double>{0.25, 0.5, 0.75, 1.0}));

    auto aborted = Ramp<T>(5, 4);
    // One poll per row: the first two pass and the third throws, leaving rows 0 and 1 complete and
    // rows 2 and 3 as they were.
    CountingAbort abort(2);
    EXPECT_THROW(operation(*aborted, &abort, nullptr), RenderAbortException);
    const auto after = AllSamples(*aborted);
    const auto done = AllSamples(*image);
    // Samples per row, five pixels of four channels. The border between finished and untouched
    // data is therefore sample 40.
    const size_t row = 5 * 4;
    EXPECT_TRUE(std::equal(after.begin(), after.begin() + 2 * row, done.begin()));
    EXPECT_TRUE(std::equal(after.begin() + 2 * row, after.end(), before.begin() + 2 * row));
  }
}

TYPED_TEST(FinishingDepthTest, MaskFollowsTheEllipseAndItsFeather) {
  using T = TypeParam;
  const T full = T(kMax<T>);
  const T half = T(kMax<T> / 2);  // truncated: 127 or 16384
  const auto noise = FlatNoise();
  // Centre (50, 40), radii 40 and 20.
  const struct {
    float sine, cosine, feather, amount;
    Point at;
    T value;
  } cases[] = {
      {0, 1, 0.2f, 1, {50, 40}, full},    // the centre
      {0, 1, 0.2f, 0.5f, {50, 40}, half},  // amount scales the inside
      {0, 1, 0.2f, 1, {0, 0}, 0},         // far outside
      {0, 1, 0.2f, 1, {90, 40}, half},    // on the edge, half way down the feather
      {0, 1, 0.4f, 1, {50, 60}, half},
      {0, 1, 0, 1, {89, 40}, full},       // feather 0: a hard step at r = 1
      {0, 1, 0, 1, {91, 40}, 0},
      {0, 1, -3.96e6f, 1, {89, 40}, full},  // a hostile feather is the hard step too
      {0, 1, float(kNaN), 1, {91, 40}, 0},
      {1, 0, 0, 1, {80, 40}, 0},          // turned a quarter: the x axis meets the short radius
      {1, 0, 0, 1, {50, 75}, full},
      {0, 1, 0.2f, float(kNaN), {50, 40}, 0},
  };
  for (const auto& c : cases) {
    VignetteMask<T> mask;
    mask.Allocate(Rect(0, 0, 101, 81));
    // Build takes reciprocal radii: 1 / 40 stands for a radius of 40 pixels.
    mask.Build(*noise, *noise, Point{50, 40}, 1.0f / 40, 1.0f / 20, c.sine, c.cosine, c.feather, c.amount);
    EXPECT_EQ(mask.mask->At(c.at.x, c.at.y), c.value) << c.at.x << "," << c.at.y << " f " << c.feather;
  }
}

TYPED_TEST(FinishingDepthTest, AllocateGivesAZeroMaskOverTheArea) {
  using T = TypeParam;
  VignetteMask<T> mask;
  mask.Allocate(Rect(-3, 2, 4, 6));
  ASSERT_TRUE(mask.mask);
  EXPECT_EQ(mask.area, Rect(-3, 2, 4, 6));
  EXPECT_EQ(mask.mask->GetRect(), mask.area);
  for (int y = 2; y < 6; ++y)
    for (int x = -3; x < 4; ++x) EXPECT_EQ(mask.mask->At(x, y), T(0));
  // A second Allocate replaces the first mask. An empty area must still leave a valid mask object,
  // because Build runs on it next and the check after that dereferences it.
  mask.Allocate(Rect());
  const auto noise = FlatNoise();
  mask.Build(*noise, *noise, Point{0, 0}, 1, 1, 0, 1, 0.1f, 1);
  EXPECT_TRUE(mask.mask->GetRect().IsEmpty());
}

TYPED_TEST(FinishingDepthTest, NoiseMovesTheEdgeOnly) {
  using T = TypeParam;
  NoiseField<double> rough(PointD{8, 8}, 6.0, 5, 1.0, false, 0, 0, true);
  const auto flat = FlatNoise();
  VignetteMask<T> plain, roughened;
  plain.Allocate(Rect(0, 0, 101, 81));
  roughened.Allocate(Rect(0, 0, 101, 81));
  // The narrow feather makes the edge almost a hard step, so a sample that differs between the two
  // masks means the edge itself has moved there.
  plain.Build(*flat, *flat, Point{50, 40}, 1.0f / 40, 1.0f / 20, 0, 1, 0.01f, 1);
  roughened.Build(rough, rough, Point{50, 40}, 1.0f / 40, 1.0f / 20, 0, 1, 0.01f, 1);
  int changed = 0;
  for (int y = 0; y < 81; ++y)
    for (int x = 0; x < 101; ++x) changed += plain.mask->At(x, y) != roughened.mask->At(x, y);
  EXPECT_GT(changed, 20);
  // The centre and the corner lie far from the ellipse's edge, so noise that changed them would be
  // acting on more than the outline.
  EXPECT_EQ(roughened.mask->At(50, 40), T(kMax<T>));
  EXPECT_EQ(roughened.mask->At(0, 0), T(0));
}

TYPED_TEST(FinishingDepthTest, VignetteBlendsTowardTheColour) {
  using T = TypeParam;
  const auto at = [](int v8) { return T(sizeof(T) == 1 ? v8 : To16Bit((unsigned char)v8)); };
  // The blend weight is k = strength x (1 - mask), and it isn't limited to 0..1. Strength 2 from
  // 200 toward 255 gives 510 - 200 = 310, held at 255; from 255 toward 0 it gives -255, held at 0.
  // Infinite strength makes infinity minus infinity, a NaN, which has to be stored as 0.
  const struct {
    float strength;
    T mask;
    int pixel, color;
    T expected;
  } cases[] = {
      {0.0f, 0, 200, 0, at(200)},                // strength 0 keeps the pixel
      {1.0f, T(kMax<T>), 200, 0, at(200)},       // mask 1 keeps it
      {1.0f, 0, 200, 40, at(40)},                // mask 0 at strength 1 replaces
      {0.5f, 0, 200, 0, T(at(200) / 2)},          // c k + p (1 - k)
      {2.0f, 0, 200, 255, T(kMax<T>)},            // overshoot held to the range
      {2.0f, 0, 255, 0, 0},
      {1e9f, T(kMax<T> / 4), 255, 0, 0},
      {-1e9f, 0, 255, 200, T(kMax<T>)},
      {float(kNaN), 0, 200, 0, 0},
      {float(kInf), T(kMax<T> / 2), 200, 10, 0},
  };
  for (const auto& c : cases) {
    Image<T> image(PixelFormat::RGBA(), Rect(0, 0, 2, 2));
    FillRgba(image, c.pixel, c.pixel, c.pixel, 99);
    SingleChannelImage<T> mask(Rect(0, 0, 2, 2));
    mask.Fill(c.mask, mask.GetRect());
    Pixel<T> color(PixelFormat::RGBA());
    // The colour's alpha is set to 0 on purpose: it must neither weaken the blend nor reach the
    // image, whose own 99 is expected back.
    color.SetColor(at(c.color));
    *color.Alpha() = 0;
    ApplyVignette(image, mask, c.strength, color, nullptr, nullptr);
    const T* p = image.PixelAddress(1, 1);
    EXPECT_EQ(p[0], c.expected) << c.strength << " " << int(c.mask);
    EXPECT_EQ(p[2], c.expected) << c.strength << " " << int(c.mask);
    EXPECT_EQ(p[3], at(99));
  }
}

TYPED_TEST(FinishingDepthTest, SmallerMaskChangesOnlyItsRectangle) {
  using T = TypeParam;
  Image<T> image(PixelFormat::RGB(), Rect(0, 0, 6, 5));
  FillRgba(image, 200, 100, 50, 0);
  SingleChannelImage<T> mask(Rect(2, 1, 9, 3));  // reaches past the image's right edge
  mask.Fill(T(0), mask.GetRect());
  // The colour stays as constructed, so the comparison with 0 below relies on a new Pixel starting
  // at 0.
  Pixel<T> color(PixelFormat::RGB());
  ApplyVignette(image, mask, 1.0f, color, nullptr, nullptr);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      // The overlap is x 2..5 and y 1..2. A pixel beyond the mask keeps its value: it must not be
      // treated as mask 0, which at strength 1 would replace it.
      const bool inside = x >= 2 && y >= 1 && y < 3;
      EXPECT_EQ(image.PixelAddress(x, y)[0] == 0, inside) << x << "," << y;
    }
}

// The 16-bit result converted to 8 bits against the 8-bit result.
int LargestDifference(const Image<unsigned char>& narrow, const Image<unsigned short>& deep) {
  // The deep image is brought down to 8 bits, so the difference is counted in 8-bit levels. The
  // loop pairs samples by index, which needs both images to have the same size and format.
  Image<unsigned char> converted(narrow.format, narrow.GetRect());
  deep.CopyTo8Bit(converted);
  int largest = 0;
  const auto a = AllSamples(narrow), b = AllSamples(converted);
  for (size_t i = 0; i < a.size(); ++i) largest = std::max(largest, std::abs(a[i] - b[i]));
  return largest;
}

// The 8-bit picture in 16 bits, sample by sample: both forms start alike.
std::shared_ptr<Image<unsigned short>> Deepen(const Image<unsigned char>& narrow) {
  auto deep = std::make_shared<Image<unsigned short>>(narrow.format, narrow.GetRect());
  const Rect& r = narrow.GetRect();
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      for (int c = 0; c < narrow.format.totalChannels; ++c)
        deep->PixelAddress(x, y)[c] = To16Bit(narrow.PixelAddress(x, y)[c]);
  return deep;
}

TEST(FinishingDepthAgreementTest, AdjustColorsAgreesAcrossDepths) {
  const struct { double warmth, saturation, contrast, brightness; } cases[] = {
      {0.3, 0.2, 0.25, 0.1}, {-0.5, -0.4, -0.3, -0.2}, {1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 0, 0.6},
  };
  for (const auto& c : cases) {
    auto narrow = MakeSamplePicture8(160, 120);
    auto deep = Deepen(*narrow);
    ColorAdjuster<unsigned char> a8(*narrow);
    ColorAdjuster<unsigned short> a16(*deep);
    AdjustColors(a8, c.warmth, c.saturation, c.contrast, c.brightness, nullptr, nullptr);
    AdjustColors(a16, c.warmth, c.saturation, c.contrast, c.brightness, nullptr, nullptr);
    // One level is allowed because the 8-bit path drops its fraction directly, while the 16-bit
    // result is stored more finely and converted afterwards. The two can fall on either side of a
    // level.
    EXPECT_LE(LargestDifference(*narrow, *deep), 1)
        << c.warmth << " " << c.saturation << " " << c.contrast << " " << c.brightness;
  }
}

// The mask and the blend each agree within 1. End to end they may differ by
// 2 on the soft edge: the 8-bit mask alone truncates coverage to 1/255.
TEST(FinishingDepthAgreementTest, VignetteAgreesAcrossDepths) {
  NoiseField<double> noiseX(PointD{35, 35}, 3.0, 9, 1.0, false, 0, 0, true);
  NoiseField<double> noiseY(PointD{35, 35}, 3.0, 10, 1.0, false, 0, 0, true);
  const Rect area(0, 0, 160, 120);
  VignetteMask<unsigned char> m8;
  VignetteMask<unsigned short> m16;
  m8.Allocate(area);
  m16.Allocate(area);
  m8.Build(noiseX, noiseY, Point{80, 60}, 1.0f / 70, 1.0f / 50, 0, 1, 0.3f, 1);
  m16.Build(noiseX, noiseY, Point{80, 60}, 1.0f / 70, 1.0f / 50, 0, 1, 0.3f, 1);
  // The 8-bit mask widened to 16 bits. Blending both pictures with the same coverage keeps the
  // mask's own truncation out of the blend check.
  SingleChannelImage<unsigned short> m8Deep(area);
  int maskDifference = 0, softEdge = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) {
      const int v8 = m8.mask->At(x, y);
      maskDifference = std::max(maskDifference, std::abs(v8 - int(To8Bit(m16.mask->At(x, y)))));
      // Counts partly covered pixels. Where the mask is 0 or full the depths agree easily, so the
      // test demands over 1000 of the 19200 pixels on the soft edge.
      softEdge += v8 > 0 && v8 < 255;
      m8Deep.At(x, y) = To16Bit((unsigned char)v8);
    }
  EXPECT_LE(maskDifference, 1);
  EXPECT_GT(softEdge, 1000);

  auto narrow = MakeSamplePicture8(160, 120);
  auto deep = Deepen(*narrow);
  Pixel<unsigned char> c8(PixelFormat::RGB());
  Pixel<unsigned short> c16(PixelFormat::RGB());
  // Adding 128, about half the divisor 255, makes the integer division round to nearest: 30
  // becomes (30 x 32768 + 128) / 255 = 3855.
  const unsigned char tint[3] = {30, 20, 90};
  // An 8-bit colour reaches 16-bit operations rounded, not as To16Bit.
  for (int i = 0; i < 3; ++i) c8[i] = tint[i], c16[i] = (unsigned short)((tint[i] * 32768 + 128) / 255);
  ApplyVignette(*narrow, *m8.mask, 0.8f, c8, nullptr, nullptr);
  ApplyVignette(*deep, m8Deep, 0.8f, c16, nullptr, nullptr);
  EXPECT_LE(LargestDifference(*narrow, *deep), 1);
}

}  // namespace
