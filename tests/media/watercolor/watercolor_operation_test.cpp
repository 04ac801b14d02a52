// The watercolour operation on single pixels: colour set-up, paper, grain
// and the premultiplied over, 8- and 16-bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "image/random_generator.h"
#include "media/watercolor/watercolor_operation.h"

namespace {

// Full scale of a sample, held in 64 bits so that products such as kFull * 3 / 4 are formed before
// they are narrowed to T.
template <typename T>
constexpr int64_t kFull = sizeof(T) == 1 ? 255 : 32768;

// An operation over a 4 x 4 RGBA target and paper of one value, with a
// texture of one texel (value, alpha).
template <typename T>
struct Fixture {
  // Target and paper are declared before the operation, so they exist when it is built from them
  // and outlive it. The target starts as all zeros, which lets the tests read a stroke's own
  // contribution straight from the pixel.
  explicit Fixture(T paperValue, unsigned short value = 32768, unsigned short alpha = 32768)
      : target(PixelFormat(kColorModelRGB, 3, true, 0, 1), Rect(0, 0, 4, 4)), paper(Rect(0, 0, 4, 4)) {
    Pixel<T> zero(target.format);
    target.FillRect(zero, target.GetRect());
    paper.Fill(paperValue, paper.GetRect());
    op = std::make_unique<WatercolorOperation<T>>(target, paper);
    op->texture =
        std::make_shared<Image<unsigned short>>(PixelFormat(kColorModelGray, 1, true, 0, 1), Rect(0, 0, 1, 1));
    op->texture->PixelAddress(0, 0)[0] = value;
    op->texture->PixelAddress(0, 0)[1] = alpha;
    // The sample pixel has to carry the format of the texture, so it is made anew whenever a test
    // sets a texture by hand.
    op->sample = Pixel<unsigned short>(op->texture->format);
  }
  // Paints one opaque colour, since the format has no alpha. The first point is the place in the
  // texture, the second the target pixel, which is the one Out reads.
  void Paint(T r, T g, T b) {
    Pixel<T> colour(PixelFormat(kColorModelRGB, 3, false, 1, 1));
    colour.data[0] = r, colour.data[1] = g, colour.data[2] = b;
    op->SetColor(colour);
    op->DrawPixel(Point{0, 0}, Point{1, 1});
  }
  const T* Out() const { return target.PixelAddress(1, 1); }

  Image<T> target;
  SingleChannelImage<T> paper;
  std::unique_ptr<WatercolorOperation<T>> op;
};

template <typename T>
class WatercolorOperationTest : public ::testing::Test {};
using Depths = ::testing::Types<unsigned char, unsigned short>;
TYPED_TEST_SUITE(WatercolorOperationTest, Depths);

// An opaque wash without paper is the stroke colour itself: no darker than
// what it paints.
TYPED_TEST(WatercolorOperationTest, PaperAmountZeroKeepsTheColour) {
  using T = TypeParam;
  // The paper is at full value here, so only the zero amount keeps it out. The three channels are
  // 191, 127 and 5 in 8 bits, and they must come back exactly, without a rounding loss.
  Fixture<T> f(T(kFull<T>));
  f.op->paperAmount = 0.0;
  const T high = T(kFull<T> * 3 / 4), mid = T(kFull<T> / 2), low = T(5);
  f.Paint(high, mid, low);
  EXPECT_EQ(int64_t(f.Out()[0]), int64_t(high));
  EXPECT_EQ(int64_t(f.Out()[1]), int64_t(mid));
  EXPECT_EQ(int64_t(f.Out()[2]), int64_t(low));
  EXPECT_EQ(int64_t(f.Out()[3]), kFull<T>);
}

// Paper spreads a colour about its grey mean; a grey has nothing to spread.
TYPED_TEST(WatercolorOperationTest, PaperLeavesAGreyAsItIs) {
  using T = TypeParam;
  Fixture<T> f(T(kFull<T> / 4));
  f.op->paperAmount = 0.5;
  const T grey = T(kFull<T> / 2);
  f.Paint(grey, grey, grey);
  // Quarter paper at amount 0.5 leaves 0.6875 of the coverage: an alpha of 175 in 8 bits and 22528
  // in 16 bits. The target is premultiplied, so a grey of 127 is stored as 127 * 175 / 255 = 87.
  // The tolerance of 1 allows for kFull / 4 being 63 rather than 63.75 in 8 bits.
  const double alpha = std::trunc((1.0 - 0.5 * (0.25 + 0.5 * 0.75)) * double(kFull<T>));
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(double(f.Out()[c]), std::trunc(double(grey) * alpha / kFull<T>), 1.0) << c;
  EXPECT_NEAR(double(f.Out()[3]), alpha, 1.0);
}

TYPED_TEST(WatercolorOperationTest, FullPaperAmountOnFullPaperAddsNothing) {
  using T = TypeParam;
  Fixture<T> f(T(kFull<T>));
  // Full amount on full paper brings the coverage to zero, so alpha as well as colour must stay at
  // the cleared value.
  f.op->paperAmount = 1.0;
  f.Paint(T(kFull<T> / 2), T(kFull<T> / 3), T(kFull<T> / 4));
  for (int c = 0; c < 4; ++c) EXPECT_EQ(int64_t(f.Out()[c]), 0) << c;
}

TYPED_TEST(WatercolorOperationTest, ATransparentSampleLeavesThePixel) {
  using T = TypeParam;
  // Paper of zero and an opaque white stroke would leave a visible mark, so it is the empty texel
  // alone that keeps the pixel unchanged.
  Fixture<T> f(T(0), 0, 0);
  f.op->paperAmount = 0.5;
  f.Paint(T(kFull<T>), T(kFull<T>), T(kFull<T>));
  for (int c = 0; c < 4; ++c) EXPECT_EQ(int64_t(f.Out()[c]), 0) << c;
}

TEST(WatercolorOperationColorTest, APremultipliedColourIsStoredStraight) {
  Image<unsigned char> target(PixelFormat(kColorModelRGB, 3, true, 0, 1), Rect(0, 0, 1, 1));
  SingleChannelImage<unsigned char> paper(Rect(0, 0, 1, 1));
  WatercolorOperation<unsigned char> op(target, paper);
  Pixel<unsigned char> colour(PixelFormat(kColorModelRGB, 3, true, 0, 1));
  colour.data[0] = 64, colour.data[1] = 0, colour.data[2] = 0, colour.data[3] = 128;
  op.SetColor(colour);
  // Dividing by alpha with rounding gives (64 * 255 + 64) / 128 = 128. At alpha 0 there is nothing
  // to divide by, and the channel keeps its 64.
  EXPECT_EQ(int(op.strokeColor.data[0]), 128);
  EXPECT_EQ(int(op.strokeColor.data[3]), 128);
  colour.data[3] = 0;
  op.SetColor(colour);
  EXPECT_EQ(int(op.strokeColor.data[0]), 64);
  // Without alpha: opaque.
  Pixel<unsigned char> plain(PixelFormat(kColorModelRGB, 3, false, 1, 1));
  plain.data[0] = 9;
  op.SetColor(plain);
  EXPECT_EQ(int(op.strokeColor.data[3]), 255);
  EXPECT_EQ(int(op.strokeColor.data[0]), 9);
}

TEST(WatercolorOperationColorTest, APremultipliedColourIsStoredStraightAtSixteenBits) {
  Image<unsigned short> target(PixelFormat(kColorModelRGB, 3, true, 0, 1), Rect(0, 0, 1, 1));
  SingleChannelImage<unsigned short> paper(Rect(0, 0, 1, 1));
  WatercolorOperation<unsigned short> op(target, paper);
  Pixel<unsigned short> colour(PixelFormat(kColorModelRGB, 3, true, 0, 1));
  // (c x S + a / 2) / a, at most S.
  const struct {
    // The rows cover a plain division, the cap, the rounding and zero alpha. 100 at alpha 3 would
    // give 1092267, which does not fit the sample type, so the cap must come before narrowing. 1
    // at alpha 3 gives 32769 / 3 = 10923, where plain truncation would give 10922. At alpha 0 the
    // 5 is kept.
    unsigned short red, alpha;
    int stored;
  } rows[] = {{8192, 16384, 16384}, {100, 3, 32768}, {1, 3, 10923}, {5, 0, 5}};
  for (const auto& r : rows) {
    colour.data[0] = r.red, colour.data[3] = r.alpha;
    op.SetColor(colour);
    EXPECT_EQ(int(op.strokeColor.data[0]), r.stored) << r.red << " at " << r.alpha;
  }
}

// Runs of pixels painted through DrawSpan, with or without the wide kernel,
// against DrawPixel on each pixel: the same bytes, for textures with bare
// texels, paper of every value, colours with and without alpha, runs that
// leave the texture (clamped) and runs over pixels already painted in the
// same polygon.
template <typename T>
void ExpectSpansPaintAsPixels(double paperAmount, double grainScale, unsigned seed) {
  // The rectangle starts at a negative x and a y above zero, so code that takes coordinates for
  // buffer offsets does not get by.
  const Rect area(-3, 5, 37, 29);
  RandomGenerator random{int(seed)};
  // A whole number from 0 to top: the extra 0.999 lets truncation reach top itself without passing
  // it.
  const auto next = [&random](int64_t top) { return int64_t(random.NextDouble(0.0, double(top) + 0.999)); };
  Image<T> start(PixelFormat(kColorModelRGB, 3, true, 0, 1), area);
  SingleChannelImage<T> paper(area);
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) {
      T* p = start.PixelAddress(x, y);
      // Alpha is drawn first and bounds the colours, because a premultiplied colour may not exceed
      // its alpha.
      p[3] = T(next(kFull<T>));
      for (int c = 0; c < 3; ++c) p[c] = T(next(p[3]));
      *paper.PixelAddress(x, y) = T(next(kFull<T>));
    }
  auto texture =
      std::make_shared<Image<unsigned short>>(PixelFormat(kColorModelGray, 1, true, 0, 1), Rect(0, 0, 9, 7));
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) {
      unsigned short* t = texture->PixelAddress(x, y);
      // next(3) yields 0 to 3, so about a quarter of the texels are bare. Their value then comes
      // out as 0 too, since it is bounded by alpha.
      t[1] = next(3) == 0 ? 0 : (unsigned short)next(32768);
      t[0] = (unsigned short)next(t[1]);
    }
  // A run covers xBegin up to but not including xEnd. u and v are the texture position at xBegin
  // in 16.16, su and sv the step per pixel. The 9 x 7 texture ends at 589824 by 458752, so the run
  // from 580000 leaves it on its third pixel.
  struct Run {
    int32_t y, xBegin, xEnd;
    int64_t u, v, su, sv;
  };
  const Run runs[] = {
      {5, -3, 37, 0, 0, 15000, 9000},            // the whole row across the texture
      {6, 0, 11, -200000, 80000, 70000, 3000},   // starting left of the texture
      {6, 4, 9, 300000, 200000, -40000, 1000},   // over pixels of the run before
      {28, 30, 37, 580000, 450000, 9000, 9000},  // running off the far corner
      {17, 1, 2, 32768, 32768, 0, 0},            // a single pixel
  };
  Pixel<T> colour(PixelFormat(kColorModelRGB, 3, true, 0, 1));
  Image<T> expected(start.format, area);
  // Pass -1 makes the reference through the base class, pass 0 uses the scalar spans and pass 1
  // the wide ones. The reference has to come first, as the other two are compared with it.
  for (int wide = -1; wide <= 1; ++wide) {
    Image<T> target(start.format, area);
    target.CopyFrom(start, area);
    WatercolorOperation<T> op(target, paper);
    op.texture = texture;
    op.sample = Pixel<unsigned short>(texture->format);
    op.paperAmount = paperAmount;
    op.grainScale = grainScale;
    // Seeded again in each pass, so that all three paint the same colours over the same starting
    // picture.
    RandomGenerator colours(int(seed) + 1);
    const bool previous = SetWatercolorWideSpans(wide == 1);
    for (int stroke = 0; stroke < 3; ++stroke) {
      // The middle stroke is opaque and the other two have a random alpha of at least 1. Colours
      // stay within alpha, as the premultiplied format requires.
      colour.data[3] = T(stroke == 1 ? kFull<T> : int64_t(colours.NextDouble(1.0, double(kFull<T>))));
      for (int c = 0; c < 3; ++c) colour.data[c] = T(colours.NextDouble(0.0, double(colour.data[3])));
      op.SetColor(colour);
      for (const Run& r : runs) {
        // The qualified name bypasses the override and runs the base class's version, which goes
        // pixel by pixel.
        if (wide < 0)
          op.IRasterizerOperation::DrawSpan(r.y, r.xBegin, r.xEnd, r.u, r.v, r.su, r.sv);
        else
          op.DrawSpan(r.y, r.xBegin, r.xEnd, r.u, r.v, r.su, r.sv);
      }
      // The polygon ends only after all its runs, so the third run meets pixels the second has
      // painted while the polygon is still open.
      op.FinishPolygon();
    }
    // The switch outlives the operation, so it is put back before the comparison: a failing ASSERT
    // returns at once and would leave it changed for later tests.
    SetWatercolorWideSpans(previous);
    if (wide < 0) {
      expected.CopyFrom(target, area);
      continue;
    }
    for (int y = area.top; y < area.bottom; ++y)
      ASSERT_EQ(std::memcmp(target.PixelAddress(area.left, y), expected.PixelAddress(area.left, y),
                            size_t(area.Width()) * 4 * sizeof(T)),
                0)
          << "row " << y << (wide ? " wide" : " scalar") << " paper " << paperAmount << " grain " << grainScale;
  }
}

TYPED_TEST(WatercolorOperationTest, SpansPaintTheBytesOfSinglePixels) {
  // No paper and full paper are the two extremes; the last two cases move the grain scale above
  // and below 1. A failed ASSERT leaves only the helper, so the remaining cases still run.
  const struct {
    double paperAmount, grainScale;
    unsigned seed;
  } cases[] = {{0.0, 1.0, 1}, {0.37, 1.0, 2}, {1.0, 1.0, 3}, {0.61, 1.7, 4}, {0.25, 0.8, 5}};
  for (const auto& c : cases) ExpectSpansPaintAsPixels<TypeParam>(c.paperAmount, c.grainScale, c.seed);
}

// White brushes told apart by their alpha: the texture value equals the
// alpha whatever the grain.
std::shared_ptr<Image<unsigned char>> Brush(unsigned char alpha) {
  auto brush = std::make_shared<Image<unsigned char>>(PixelFormat(kColorModelGray, 1, true, 1, 1), Rect(0, 0, 4, 4));
  Pixel<unsigned char> p(brush->format);
  p.data[0] = 255, p.data[1] = alpha;
  brush->FillRect(p, brush->GetRect());
  return brush;
}

// The cast is unchecked, so the list must have been built for 8-bit targets.
WatercolorOperation<unsigned char>& Op(const RasterOperationList& ops, size_t i) {
  return static_cast<WatercolorOperation<unsigned char>&>(*ops[i]);
}

TEST(WatercolorOperationBuildTest, TexturesFollowTheSizeAndImagesCycle) {
  Image<unsigned char> target(PixelFormat(kColorModelRGB, 3, true, 0, 1), Rect(0, 0, 8, 8));
  SingleChannelImage<unsigned char> paper(Rect(0, 0, 8, 8));
  const BrushImageList images = {Brush(255), Brush(128), Brush(64)};
  RasterOperationList a, b;
  // Both lists are built from identical arguments, so the random choices must repeat from one to
  // the other. The size 7.2 gives textures 8 texels wide, whatever the 4 x 4 size of the images.
  BuildWatercolorOperations<unsigned char>(target, paper, a, 20, 7.2f, 1.0, 0.8, 3, images);
  BuildWatercolorOperations<unsigned char>(target, paper, b, 20, 7.2f, 1.0, 0.8, 3, images);
  ASSERT_EQ(a.size(), 20u);
  // Alpha x U(0.75, 1) of each image lies in its own band.
  const int lowest[] = {24576, 12336, 6168};
  // Alpha 128 is 16448 on the 32768 scale, and three quarters of that is 12336. The bands do not
  // overlap, so a texel's alpha tells which image it came from, and i % 3 checks that the images
  // are taken in turn.
  const int highest[] = {32768, 16448, 8224};
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(Op(a, i).texture->GetRect(), Rect(0, 0, 8, 8));
    EXPECT_EQ(Op(a, i).paperAmount, Op(b, i).paperAmount);
    EXPECT_GE(Op(a, i).paperAmount, 0.2);
    EXPECT_LE(Op(a, i).paperAmount, 0.8);
    const unsigned short* texel = Op(a, i).texture->PixelAddress(3, 3);
    // Four bytes are one texel: its value and its alpha, 16 bits each. The two agree within 1
    // because a white brush premultiplied by its alpha equals that alpha.
    EXPECT_EQ(std::memcmp(texel, Op(b, i).texture->PixelAddress(3, 3), 4), 0);
    EXPECT_NEAR(int(texel[0]), int(texel[1]), 1);
    EXPECT_GE(int(texel[1]), lowest[i % 3]) << i;
    EXPECT_LE(int(texel[1]), highest[i % 3]) << i;
  }
  // An empty image list is refused with an exception, as there is nothing to make a texture from.
  EXPECT_THROW(BuildWatercolorOperations<unsigned char>(target, paper, a, 20, 4.0f, 1.0, 0.0, 3, {}), RenderException);
}

// The twenty operations of one list sample into one buffer: polygons drawn
// by each in turn over the same pixels, with runs longer than the buffer
// starts with, paint what painting pixel by pixel does.
TEST(WatercolorOperationBuildTest, OperationsOfOneListShareTheirRunsWithoutMixingThem) {
  const Rect area(0, 0, 5000, 3);
  SingleChannelImage<unsigned char> paper(area);
  // The cast wraps the sum at 256. As 7 shares no factor with 256, each row goes through every
  // paper value once in 256 pixels.
  for (int x = 0; x < area.right; ++x)
    for (int y = 0; y < 3; ++y) *paper.PixelAddress(x, y) = (unsigned char)(x * 7 + y * 31);
  const BrushImageList images = {Brush(255), Brush(128), Brush(64)};
  Image<unsigned char> spans(PixelFormat(kColorModelRGB, 3, true, 0, 1), area), pixels(spans.format, area);
  Pixel<unsigned char> zero(spans.format);
  spans.FillRect(zero, area);
  pixels.FillRect(zero, area);
  RasterOperationList bySpan, byPixel;
  // The two lists differ only in their target. With the same arguments, operation i has the same
  // texture and paper amount in both, which the byte comparison needs.
  BuildWatercolorOperations<unsigned char>(spans, paper, bySpan, 20, 6.0f, 1.0, 0.6, 5, images);
  BuildWatercolorOperations<unsigned char>(pixels, paper, byPixel, 20, 6.0f, 1.0, 0.6, 5, images);
  Pixel<unsigned char> colour(PixelFormat(kColorModelRGB, 3, false, 1, 1));
  for (int round = 0; round < 2; ++round)
    for (size_t i = 0; i < bySpan.size(); ++i) {
      colour.data[0] = (unsigned char)(40 + 9 * i), colour.data[1] = (unsigned char)(200 - 7 * i);
      colour.data[2] = (unsigned char)(90 + 50 * round);
      Op(bySpan, i).SetColor(colour);
      Op(byPixel, i).SetColor(colour);
      // Each operation starts and ends elsewhere, so a run left over from the one before would
      // show. Lengths go from 4700 pixels down to 4233, and the furthest end, 4947, stays inside
      // the 5000-pixel row.
      const int32_t from = int32_t(i) * 37 + round * 11, to = 4700 + int32_t(i) * 13;
      for (int32_t y = 0; y < 3; ++y) {
        Op(bySpan, i).DrawSpan(y, from, to, 1000, 65536 * y + 9000, 97, 5);
        Op(byPixel, i).IRasterizerOperation::DrawSpan(y, from, to, 1000, 65536 * y + 9000, 97, 5);
      }
      // Each polygon is finished before the next operation draws, as they share the buffer. The
      // pixel side needs no such call here.
      Op(bySpan, i).FinishPolygon();
    }
  for (int y = 0; y < 3; ++y)
    ASSERT_EQ(std::memcmp(spans.PixelAddress(0, y), pixels.PixelAddress(0, y), size_t(area.Width()) * 4), 0) << y;
}

// A brush with a dark rim round a light middle: through each of the twenty
// grained operations, an opaque grey laid on every texel comes out as that
// grey on average, the rim darker and the middle lighter.
TEST(WatercolorOperationBuildTest, TheGrainShadesAWashAboutItsColour) {
  auto brush = std::make_shared<Image<unsigned char>>(PixelFormat(kColorModelGray, 1, true, 1, 1), Rect(0, 0, 8, 8));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool rim = x == 0 || y == 0 || x == 7 || y == 7;
      // The brush averages (28 * 60 + 36 * 200) / 64 = 138.75, not 128, so the stroke's grey can
      // come out as the mean only if the grain is taken relative to the brush's own average.
      brush->PixelAddress(x, y)[0] = rim ? 60 : 200;
      brush->PixelAddress(x, y)[1] = 255;
    }
  const Rect area(0, 0, 8, 8);
  SingleChannelImage<unsigned char> paper(area);
  paper.Fill(0, area);
  RasterOperationList ops;
  Image<unsigned char> target(PixelFormat(kColorModelRGB, 3, true, 0, 1), area);
  BuildWatercolorOperations<unsigned char>(target, paper, ops, 20, 8.0f, 1.0, 0.0, 9, {brush});
  Pixel<unsigned char> grey(PixelFormat(kColorModelRGB, 3, false, 1, 1));
  grey.data[0] = grey.data[1] = grey.data[2] = 128;
  for (size_t i = 0; i < ops.size(); ++i) {
    Pixel<unsigned char> zero(target.format);
    // Cleared for each operation, so the mean measures one wash and not the washes laid before it.
    target.FillRect(zero, area);
    Op(ops, i).SetColor(grey);
    double sum = 0.0;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        // Texel centres in 16.16.
        Op(ops, i).DrawPixel(Point{x * 65536 + 32768, y * 65536 + 32768}, Point{x, y});
        const unsigned char* p = target.PixelAddress(x, y);
        // Divides the premultiplied sample by alpha to get the straight colour back; the floor of
        // 1 avoids a division by zero on a pixel that received no paint.
        sum += 255.0 * p[0] / std::max(1, int(p[3]));
      }
    EXPECT_NEAR(sum / 64.0, 128.0, 2.0) << i;
    // Brush and texture are both 8 x 8, so pixel (0, 0) shows a rim texel and (4, 4) a middle one.
    // Equality with 128 is allowed for both.
    const unsigned char* rim = target.PixelAddress(0, 0);
    const unsigned char* middle = target.PixelAddress(4, 4);
    EXPECT_LE(255 * rim[0] / std::max(1, int(rim[3])), 128) << i;
    EXPECT_GE(255 * middle[0] / std::max(1, int(middle[3])), 128) << i;
  }
}

}  // namespace

