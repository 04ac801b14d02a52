/*
 * Exercises the pixel operations that blend, composite, scale, clear or convert image areas,
 * mostly under a mask or a field. The typed tests run once with 8-bit and once with 16-bit
 * samples, and their tables hold one column of numbers for each depth. Small uniform images go in,
 * one operation runs, and the samples read back are compared with exact integers, so rounding and
 * clipping are part of what is fixed. Separate tests cover the row loop's contract of polling for
 * an abort and reporting progress, and the agreement between the two depths.
 */
#include "paint/toolkit/masked_blending.h"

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

using namespace sample_test;
using stroke_test::RecordingProgress;

// In the tests below kDepth<T> selects the table column, 0 for 8-bit and 1 for 16-bit samples.
// Full scale is 255 in the first and 32768, not 65535, in the second.
template <typename T>
class MaskedBlendingTest : public ::testing::Test {};
using Depths = ::testing::Types<unsigned char, unsigned short>;
TYPED_TEST_SUITE(MaskedBlendingTest, Depths);

TYPED_TEST(MaskedBlendingTest, EmptyOrMissedAreaChangesNothingAndPollsNothing) {
  using T = TypeParam;
  const Rect tileRect(3, 4, 7, 7);
  // Three ways to be empty: the default rectangle, one of zero width, and one whose right edge (4)
  // lies left of its left edge (6).
  const Rect empties[] = {Rect(), Rect(5, 5, 5, 6), Rect(6, 6, 4, 7)};
  for (const Rect& empty : empties) {
    auto tile = Uniform<T>(kPremultipliedRgba, tileRect, {10, 20, 30, 40});
    const auto layer = Uniform<T>(kPremultipliedRgba, tileRect, {5, 5, 5, kFull<T>});
    Image<unsigned short> relief = Uniform<unsigned short>(kGreyAlpha, tileRect, {700, 900});
    SingleChannelImage<T> mask(tileRect);
    // Multiplying by a full mask with factor 1 would leave the samples equal even if rows were
    // visited. For those cases the poll count and the progress list are what show that no work was
    // done.
    mask.Fill(T(kFull<T>), tileRect);
    Image<T> grey(kGreyAlpha, Rect(100, 100, 102, 101));
    const std::vector<int> tileBefore = AllSamples(tile);
    const std::vector<int> reliefBefore = AllSamples(relief);
    CountingAbort abort;
    RecordingProgress progress;
    // The cases share the images, the abort counter and the progress list, so a case that wrongly
    // polls or changes a sample makes the later cases of the same rectangle fail too. The first
    // name reported is the one to look at.
    const struct { const char* what; std::function<void()> run; } cases[] = {
        {"BlendThroughMask", [&] { BlendThroughMask(empty, tile, layer, mask); }},
        {"CompositeOverInRect", [&] { CompositeOverInRect(empty, layer, tile); }},
        {"MultiplyLayerByMask", [&] { MultiplyLayerByMask(relief, mask, empty, 1.0f, &abort, &progress); }},
        {"MultiplyByMask", [&] { MultiplyByMask(tile, mask, empty, &abort, &progress); }},
        {"MultiplyByMask, area beside the image",
         [&] { MultiplyByMask(tile, mask, Rect(7, 4, 20, 7), &abort, &progress); }},
        {"ConvertToGray, disjoint grey", [&] { ConvertToGray(tile, grey, 1, 1, 1, false, &abort, &progress); }},
    };
    for (const auto& c : cases) {
      c.run();
      EXPECT_EQ(AllSamples(tile), tileBefore) << c.what;
      EXPECT_EQ(AllSamples(relief), reliefBefore) << c.what;
      EXPECT_EQ(abort.polls, 0) << c.what;
      EXPECT_TRUE(progress.values.empty()) << c.what;
    }
  }
}

TYPED_TEST(MaskedBlendingTest, BoundingBoxOfTheNonZeroValues) {
  using T = TypeParam;
  const Rect r(10, 20, 16, 24);
  // Right and bottom are exclusive: the single pixel (12, 21) gives (12, 21, 13, 22). For (14, 20)
  // and (11, 22) the left edge comes from one point and the top from the other, giving (11, 20,
  // 15, 23).
  const struct { const char* what; Rect mask; std::vector<Point> set; Rect expected; } cases[] = {
      {"empty mask", Rect(), {}, Rect()},
      {"all zero", r, {}, Rect()},
      {"one pixel", r, {{12, 21}}, Rect(12, 21, 13, 22)},
      {"corner pixel", r, {{15, 23}}, Rect(15, 23, 16, 24)},
      {"two pixels", r, {{14, 20}, {11, 22}}, Rect(11, 20, 15, 23)},
  };
  for (const auto& c : cases) {
    SingleChannelImage<T> mask(c.mask);
    mask.Fill(T(0), c.mask);
    // 1 is the smallest non-zero sample, so even the faintest mask value has to count towards the
    // box.
    for (const Point& p : c.set) mask.At(p.x, p.y) = 1;
    EXPECT_EQ(MaskBoundingBox(mask), c.expected) << c.what;
  }
}

TYPED_TEST(MaskedBlendingTest, BlendThroughMaskTruncatesTheBlendedValue) {
  using T = TypeParam;
  const int d = kDepth<T>;
  // At 8 bits with mask 128, the second channel is 100 - 100 * 128 / 255 = 49.8 and is stored as
  // 49. Truncating only the change would give 100 - 50 = 50, so the fraction must be dropped from
  // the final sum. At 16 bits, 12001 halves to 6000.5 and is stored as 6000.
  const int dst[2][4] = {{10, 100, 250, 40}, {1000, 12001, 32000, 5000}};
  const int src[2][4] = {{200, 0, 250, 255}, {20000, 0, 32000, 32768}};
  const int half[2] = {128, 16384};
  // Mask 0, half and full at x 0..2; x 3 lies beyond the mask.
  const struct { int x; int expected[2][4]; } cases[] = {
      {0, {{10, 100, 250, 40}, {1000, 12001, 32000, 5000}}},
      {1, {{105, 49, 250, 147}, {10500, 6000, 32000, 18884}}},
      {2, {{200, 0, 250, 255}, {20000, 0, 32000, 32768}}},
      {3, {{10, 100, 250, 40}, {1000, 12001, 32000, 5000}}},
  };
  const Rect area(0, 0, 4, 1);
  auto image = Uniform<T>(kPremultipliedRgba, area, {dst[d][0], dst[d][1], dst[d][2], dst[d][3]});
  const auto source = Uniform<T>(kPremultipliedRgba, area, {src[d][0], src[d][1], src[d][2], src[d][3]});
  const auto mask = Field<T>(Rect(0, 0, 3, 1), {0, half[d], kFull<T>});
  BlendThroughMask(area, image, source, mask);
  for (const auto& c : cases) {
    const int* e = c.expected[d];
    EXPECT_EQ(Get(image, c.x, 0), std::vector<int>(e, e + 4)) << "x " << c.x;
  }
}

TYPED_TEST(MaskedBlendingTest, CompositeOverInRect) {
  using T = TypeParam;
  const int d = kDepth<T>;
  // The samples are premultiplied, so the source is added as it is and only the destination is
  // scaled by the source's missing cover. Half cover at 8 bits gives 64 + 200 * 127 / 255 = 163.6,
  // stored as 164: this operation rounds to nearest where BlendThroughMask truncates. At 16 bits
  // it is 8192 + 12800 = 20992 exactly.
  const struct { const char* what; int src[2][4]; int dst[2][4]; int expected[2][4]; } cases[] = {
      {"transparent source keeps",
       {{0, 0, 0, 0}, {0, 0, 0, 0}},
       {{200, 100, 0, 255}, {25600, 12800, 0, 32768}},
       {{200, 100, 0, 255}, {25600, 12800, 0, 32768}}},
      {"opaque source replaces",
       {{10, 20, 30, 255}, {1000, 2000, 3000, 32768}},
       {{200, 100, 0, 128}, {25600, 12800, 0, 16384}},
       {{10, 20, 30, 255}, {1000, 2000, 3000, 32768}}},
      {"half cover",
       {{64, 0, 32, 128}, {8192, 0, 4096, 16384}},
       {{200, 100, 0, 255}, {25600, 12800, 0, 32768}},
       {{164, 50, 32, 255}, {20992, 6400, 4096, 32768}}},
      {"over nothing",
       {{64, 0, 32, 128}, {8192, 0, 4096, 16384}},
       {{0, 0, 0, 0}, {0, 0, 0, 0}},
       {{64, 0, 32, 128}, {8192, 0, 4096, 16384}}},
  };
  for (const auto& c : cases) {
    const Rect both(5, 7, 7, 8);
    const std::vector<int> before(c.dst[d], c.dst[d] + 4);
    const auto src = Uniform<T>(kPremultipliedRgba, both, std::vector<int>(c.src[d], c.src[d] + 4));
    auto dst = Uniform<T>(kPremultipliedRgba, both, before);
    // The area covers only the left of the two pixels, so the right one shows any write past the
    // exclusive edge.
    CompositeOverInRect(Rect(5, 7, 6, 8), src, dst);
    EXPECT_EQ(Get(dst, 5, 7), std::vector<int>(c.expected[d], c.expected[d] + 4)) << c.what;
    EXPECT_EQ(Get(dst, 6, 7), before) << c.what << ": beyond the area";
  }
}

TYPED_TEST(MaskedBlendingTest, MultiplyLayerByMaskScalesTheSixteenBitLayer) {
  using T = TypeParam;
  const int d = kDepth<T>;
  // The layer has 16-bit samples at both mask depths, so only the mask column varies. An 8-bit
  // mask of 128 is slightly more than half: 30000 * 128 / 255 = 15058.8, stored as 15058, against
  // exactly 15000 for 16384. The limit applies to the product and not to the factor: 20000 * 4
  // stops at 32768, whereas a factor cut to 1 would leave 20000.
  const struct { const char* what; int mask[2]; float factor; int expected[2][2]; } cases[] = {
      {"full mask", {255, 32768}, 1.0f, {{20000, 30000}, {20000, 30000}}},
      {"zero mask", {0, 0}, 1.0f, {{0, 0}, {0, 0}}},
      {"half mask", {128, 16384}, 1.0f, {{10039, 15058}, {10000, 15000}}},
      {"half factor", {255, 32768}, 0.5f, {{10000, 15000}, {10000, 15000}}},
      {"NaN factor", {255, 32768}, kNaN, {{0, 0}, {0, 0}}},
      {"factor beyond 1 clamps", {255, 32768}, 4.0f, {{32768, 32768}, {32768, 32768}}},
  };
  for (const auto& c : cases) {
    auto layer = Uniform<unsigned short>(kGreyAlpha, Rect(0, 0, 2, 1), {20000, 30000});
    // The mask covers x 0 only, while the area spans both pixels. A layer pixel inside the area
    // but beyond the mask is scaled by 0, not left alone.
    const auto mask = Field<T>(Rect(0, 0, 1, 1), {c.mask[d]});
    DummyAbortTester abort;
    MultiplyLayerByMask(layer, mask, Rect(0, 0, 2, 1), c.factor, &abort, nullptr);
    EXPECT_EQ(Get(layer, 0, 0), std::vector<int>(c.expected[d], c.expected[d] + 2)) << c.what;
    EXPECT_EQ(Get(layer, 1, 0), std::vector<int>({0, 0})) << c.what << ": beyond the mask";
  }
}

TYPED_TEST(MaskedBlendingTest, MultiplyByMaskOverTheClippedArea) {
  using T = TypeParam;
  const int d = kDepth<T>;
  const int pixel[2][4] = {{200, 100, 1, 250}, {20000, 10001, 1, 32768}};
  // The sample of 1 exposes the rounding: 1 * 128 / 255 is just over 0.5 and still becomes 0, so
  // products are truncated. Alpha is scaled along with the colours, which keeps the pixel
  // premultiplied.
  const struct { const char* what; int mask[2]; int expected[2][4]; } cases[] = {
      {"full", {255, 32768}, {{200, 100, 1, 250}, {20000, 10001, 1, 32768}}},
      {"zero", {0, 0}, {{0, 0, 0, 0}, {0, 0, 0, 0}}},
      {"half", {128, 16384}, {{100, 50, 0, 125}, {10000, 5000, 0, 16384}}},
  };
  for (const auto& c : cases) {
    const std::vector<int> before(pixel[d], pixel[d] + 4);
    auto image = Uniform<T>(kPremultipliedRgba, Rect(0, 0, 2, 2), before);
    // Row 1 lies beyond the mask; the area reaches far beyond the image.
    const auto mask = Field<T>(Rect(0, 0, 2, 1), {c.mask[d], c.mask[d]});
    DummyAbortTester abort;
    // The area is clipped to the image but not to the mask, so row 1 is still visited and becomes
    // 0.
    MultiplyByMask(image, mask, Rect(-5, -5, 10, 10), &abort, nullptr);
    EXPECT_EQ(Get(image, 1, 0), std::vector<int>(c.expected[d], c.expected[d] + 4)) << c.what;
    EXPECT_EQ(Get(image, 1, 1), std::vector<int>(4, 0)) << c.what;
  }

  // An abort after the first row leaves the second as it was.
  const std::vector<int> before(pixel[d], pixel[d] + 4);
  auto image = Uniform<T>(kPremultipliedRgba, Rect(0, 0, 2, 2), before);
  SingleChannelImage<T> zero(Rect(0, 0, 2, 2));
  zero.Fill(T(0), zero.GetRect());
  CountingAbort abort(1);
  RecordingProgress progress;
  // The abort surfaces as an exception and nothing is rolled back: row 0 stays zeroed, and the
  // single progress value of 0.5 stands for one row finished out of two.
  EXPECT_THROW(MultiplyByMask(image, zero, image.GetRect(), &abort, &progress), RenderAbortException);
  EXPECT_EQ(Get(image, 1, 0), std::vector<int>(4, 0));
  EXPECT_EQ(Get(image, 0, 1), before);
  EXPECT_EQ(progress.values, std::vector<double>({0.5}));
}

TYPED_TEST(MaskedBlendingTest, ClearOutsideBandKeepsTheBoundsAndTheColours) {
  using T = TypeParam;
  const int F = kFull<T>;
  // The field is one pixel narrower than the image: x 5 mirrors onto x 3.
  const auto field = Field<unsigned short>(Rect(0, 0, 5, 1), {8191, 8192, 16000, 24576, 24577});
  // The braces matter: with parentheses around Rect() this would declare a function instead of an
  // image.
  const SingleChannelImage<unsigned short> emptyField{Rect()};
  // The limits are fractions of 32768 and both are inclusive: 0.25 is 8192 and 0.75 is 24576, so
  // 8191 and 24577 are cleared while their neighbours stay. The mirrored x 5 reads 24576 and is
  // kept, whereas repeating the edge value 24577 would clear it. A NaN high limit becomes 0, which
  // with a low limit of 0.5 leaves a band that nothing can fall into.
  const struct { const char* what; float low, high; bool emptyField; int alpha[6]; } cases[] = {
      {"quarter band", 0.25f, 0.75f, false, {0, F, F, F, 0, F}},
      {"whole range", 0.0f, 1.0f, false, {F, F, F, F, F, F}},
      {"NaN low is 0", kNaN, 0.5f, false, {F, F, F, 0, 0, 0}},
      {"NaN high is 0", 0.5f, kNaN, false, {0, 0, 0, 0, 0, 0}},
      {"empty field reads 0, kept", 0.0f, 0.5f, true, {F, F, F, F, F, F}},
      {"empty field reads 0, cleared", 0.25f, 0.5f, true, {0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    // The image is not premultiplied, so clearing sets alpha to 0 and must leave 9, 8, 7 in place.
    auto image = Uniform<T>(PixelFormat::RGBA(), Rect(0, 0, 6, 1), {9, 8, 7, F});
    DummyAbortTester abort;
    ClearOutsideBand(image, c.emptyField ? emptyField : field, c.low, c.high, &abort, nullptr);
    for (int x = 0; x < 6; ++x)
      EXPECT_EQ(Get(image, x, 0), std::vector<int>({9, 8, 7, c.alpha[x]})) << c.what << " x " << x;
  }
}

TYPED_TEST(MaskedBlendingTest, ConvertToGrayWeights) {
  using T = TypeParam;
  const int d = kDepth<T>;
  const int colour[2][4] = {{30, 60, 91, 77}, {3000, 6000, 9001, 7777}};
  const int average[2] = {60, 6000};
  const int automatic[2] = {55, 5578};
  // Weights 2, 1, 1 give (2 * 30 + 60 + 91) / 4 = 52.75, stored as 52. A weight sum of 0 cannot be
  // divided by, so 1, -1, 0 falls back to the plain average, 181 / 3 = 60.3, stored as 60.
  // Automatic mode gives the same value for both weight sets.
  const struct { const char* what; float r, g, b; bool automatic; int expected[2]; } cases[] = {
      {"zero weights average", 0, 0, 0, false, {average[0], average[1]}},
      {"weights summing to 0 average", 1, -1, 0, false, {average[0], average[1]}},
      {"weights divided by their sum", 2, 1, 1, false, {52, 5250}},
      {"automatic ignores the weights", 2, 1, 1, true, {automatic[0], automatic[1]}},
      {"automatic with zero weights", 0, 0, 0, true, {automatic[0], automatic[1]}},
      {"NaN weight gives black", kNaN, 1, 1, false, {0, 0}},
  };
  for (const auto& c : cases) {
    const auto src = Uniform<T>(PixelFormat::RGBA(), Rect(0, 0, 2, 1),
                                {colour[d][0], colour[d][1], colour[d][2], colour[d][3]});
    // Only x 1 lies in both images.
    auto grey = Uniform<T>(kGreyAlpha, Rect(1, 0, 3, 1), {5, 5});
    DummyAbortTester abort;
    ConvertToGray(src, grey, c.r, c.g, c.b, c.automatic, &abort, nullptr);
    // Alpha is copied from the source unchanged, even where a NaN weight turns the grey value to
    // 0.
    EXPECT_EQ(Get(grey, 1, 0), std::vector<int>({c.expected[d], colour[d][3]})) << c.what;
    EXPECT_EQ(Get(grey, 2, 0), std::vector<int>({5, 5})) << c.what;
  }
}

TYPED_TEST(MaskedBlendingTest, PollEveryRowAndReportTheVisitedFraction) {
  using T = TypeParam;
  const Rect r(0, 0, 2, 3);
  auto image = Uniform<T>(PixelFormat::RGBA(), r, {1, 2, 3, 4});
  auto relief = Uniform<unsigned short>(kGreyAlpha, r, {1, 2});
  SingleChannelImage<T> mask(r);
  mask.Fill(T(1), r);
  const auto field = Field<unsigned short>(Rect(0, 0, 1, 1), {0});
  Image<T> grey(kGreyAlpha, r);
  const std::vector<double> thirds = {1.0 / 3, 2.0 / 3, 1.0};
  // ConvertToGray reports within the range 0.2 to 0.4 instead of 0 to 1, so each of the three rows
  // advances it by 0.2 / 3.
  const std::vector<double> grayRange = {0.2 + 0.2 / 3, 0.2 + 0.4 / 3, 0.4};
  using Run = std::function<void(AbortTester*, ProgressUpdateSink*)>;
  // Only polls and progress are checked here, so it does not matter that the operations alter the
  // shared images from run to run. The progress member is a reference, and the two vectors above
  // must outlive the table.
  const struct { const char* what; Run run; const std::vector<double>& progress; } cases[] = {
      {"MultiplyLayerByMask", [&](AbortTester* a, auto* s) { MultiplyLayerByMask(relief, mask, r, 1, a, s); },
       thirds},
      {"MultiplyByMask", [&](AbortTester* a, auto* s) { MultiplyByMask(image, mask, r, a, s); }, thirds},
      {"ClearOutsideBand", [&](AbortTester* a, auto* s) { ClearOutsideBand(image, field, 0, 1, a, s); }, thirds},
      {"ConvertToGray", [&](AbortTester* a, auto* s) { ConvertToGray(image, grey, 1, 1, 1, true, a, s); },
       grayRange},
  };
  for (const auto& c : cases) {
    CountingAbort abort;
    RecordingProgress progress;
    c.run(&abort, &progress);
    EXPECT_EQ(abort.polls, 3) << c.what;
    // The size check has to stop the test, because the loop below indexes the recorded values by
    // the expected count.
    ASSERT_EQ(progress.values.size(), c.progress.size()) << c.what;
    for (size_t i = 0; i < c.progress.size(); ++i)
      EXPECT_DOUBLE_EQ(progress.values[i], c.progress[i]) << c.what;
    CountingAbort quiet;
    c.run(&quiet, nullptr);  // a null sink reports nothing
  }
}

// The 8-bit and 16-bit composites of one picture agree within 1 in 8 bits.
TEST(MaskedBlendingDepthTest, CompositeAgreesAcrossDepths) {
  const auto picture = MakeSamplePicture8(96, 64);
  const Rect r = picture->GetRect();
  Image<unsigned char> src(PixelFormat::RGBA(), r), dst(PixelFormat::RGBA(), r);
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const unsigned char* p = picture->PixelAddress(x, y);
      const unsigned char* q = picture->PixelAddress(r.right - 1 - x, y);
      // The two alpha patterns step differently in x and y and wrap at 256, so many pairs of
      // source and destination cover meet. The destination takes its colours from the mirrored
      // picture with the first and third channels swapped, which keeps the two images from being
      // alike.
      Set(src, x, y, {p[0], p[1], p[2], (x * 7 + y * 3) % 256});
      Set(dst, x, y, {q[2], q[1], q[0], 255 - (x * 5 + y * 11) % 256});
    }
  // Premultiplying comes before the 16-bit copies are made, so both depths start from the same
  // rounded samples and the copies take the format the images have at this point.
  PremultiplyImage(src);
  PremultiplyImage(dst);
  Image<unsigned short> src16(src.format, r), dst16(dst.format, r);
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      for (int k = 0; k < 4; ++k) {
        src16.PixelAddress(x, y)[k] = To16Bit(src.PixelAddress(x, y)[k]);
        dst16.PixelAddress(x, y)[k] = To16Bit(dst.PixelAddress(x, y)[k]);
      }
  // Compositing overwrites its destination, so the 16-bit copies had to be taken before this call.
  CompositeOverInRect(r, src, dst);
  CompositeOverInRect(r, src16, dst16);
  // Keeping only the largest difference gives one failure at most, instead of up to 96 * 64 * 4 =
  // 24576 separate ones.
  int worst = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      for (int k = 0; k < 4; ++k)
        worst = std::max(worst, std::abs(To8Bit(dst16.PixelAddress(x, y)[k]) - dst.PixelAddress(x, y)[k]));
  EXPECT_LE(worst, 1);
}

}  // namespace
