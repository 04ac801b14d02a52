// The ink dab: the tone operation's pixel arithmetic, the textures built from
// the brush alpha, and how RenderInkDabs places, clips and picks operations.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "image/image.h"
#include "image/render_exception.h"
#include "media/ink/ink_dabs.h"
#include "paint/toolkit/work_to_image_transform.h"

namespace {

template <typename T>
constexpr int Full() {
  return sizeof(T) == 1 ? 255 : 32768;
}

// One grey channel and alpha: sample 0 of a pixel is the grey, sample 1 the alpha that InkedBox
// looks at.
PixelFormat InkLayerFormat() { return PixelFormat(kColorModelGray, 1, true, 0, 1); }

template <typename T>
std::unique_ptr<Image<T>> EmptyLayer(const Rect& r) {
  // The tests count on a fresh Pixel being all zero, so that alpha found later can only come from
  // a dab.
  auto layer = std::make_unique<Image<T>>(InkLayerFormat(), r);
  layer->FillRect(Pixel<T>(layer->format), r);
  return layer;
}

// An operation whose texture is one value everywhere.
template <typename T>
std::shared_ptr<InkToneOperation<T>> FlatOperation(Image<T>& layer, unsigned short value, int side = 8) {
  // The operation is tied to this layer, since DrawPixel is given nothing but points; it must not
  // be used once the layer is gone.
  auto op = std::make_shared<InkToneOperation<T>>(layer);
  // Texture samples are 16-bit whatever the layer's depth, and 32768 means full coverage.
  op->texture =
      std::make_shared<Image<unsigned short>>(PixelFormat(kColorModelGray, 1, false, 1, 1), Rect(0, 0, side, side));
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) *op->texture->PixelAddress(x, y) = value;
  return op;
}

// A zero vector, the default, asks for a square dab with no direction.
BrushDab Dab(float x, float y, float width, float dx = 0.0f, float dy = 0.0f) {
  BrushDab d;
  d.x = x;
  d.y = y;
  d.width = width;
  d.dx = dx;
  d.dy = dy;
  return d;
}

// Smallest half-open rectangle around the pixels with any alpha. With no ink it is (0, 0, 0, 0),
// and the count tells that there was none.
template <typename T>
Rect InkedBox(const Image<T>& layer, int* count = nullptr) {
  Rect box(0, 0, 0, 0);
  int n = 0;
  const Rect& r = layer.GetRect();
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      if (layer.PixelAddress(x, y)[1] == 0) continue;
      // The first inked pixel replaces the box instead of extending it; otherwise the initial
      // rectangle would pull the origin into every result.
      box = n++ == 0 ? Rect(x, y, x + 1, y + 1)
                     : Rect(std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                            std::max(box.bottom, y + 1));
    }
  if (count) *count = n;
  return box;
}

TEST(InkToneOperationTest, EightBitSamplesBecomeCoverageOverTheLayer) {
  const struct {
    // Scaled to 8 bits with rounding: 65 x 255 + 16384 = 32959, which shifted right by 15 gives 1.
    unsigned short sample;
    int grey, alpha;           // before
    // Grey moves towards black and alpha towards full by the same coverage, so an empty pixel
    // simply takes the coverage as its alpha.
    int wantGrey, wantAlpha;   // after
  } cases[] = {
      {64, 0, 0, 0, 0},           // (64 x 255 + 16384) >> 15 = 0: untouched
      {65, 0, 0, 0, 1},           // the first sample that inks
      {64, 200, 255, 200, 255},
      {32768, 200, 255, 0, 255},  // full coverage blackens
      {16384, 200, 255, 100, 255},  // a = 128: 200 - 200 x 128 / 255
      {16384, 0, 0, 0, 128},
  };
  for (const auto& c : cases) {
    auto layer = EmptyLayer<unsigned char>(Rect(0, 0, 1, 1));
    layer->PixelAddress(0, 0)[0] = static_cast<unsigned char>(c.grey);
    layer->PixelAddress(0, 0)[1] = static_cast<unsigned char>(c.alpha);
    auto op = FlatOperation<unsigned char>(*layer, c.sample);
    op->DrawPixel(Point{0, 0}, Point{0, 0});
    EXPECT_EQ(layer->PixelAddress(0, 0)[0], c.wantGrey) << c.sample;
    EXPECT_EQ(layer->PixelAddress(0, 0)[1], c.wantAlpha) << c.sample;
  }
}

TEST(InkToneOperationTest, SixteenBitSamplesAreTheCoverage) {
  // With 32768 as full scale no conversion is needed. A sample of 16384 halves the grey, 16384 -
  // 16384 x 16384 / 32768 = 8192, and even a sample of 1 leaves its mark in alpha.
  const struct {
    unsigned short sample;
    int grey, alpha, wantGrey, wantAlpha;
  } cases[] = {
      {0, 16384, 32768, 16384, 32768},
      {1, 0, 0, 0, 1},
      {16384, 16384, 32768, 8192, 32768},
      {32768, 16384, 16384, 0, 32768},
  };
  for (const auto& c : cases) {
    auto layer = EmptyLayer<unsigned short>(Rect(0, 0, 1, 1));
    layer->PixelAddress(0, 0)[0] = static_cast<unsigned short>(c.grey);
    layer->PixelAddress(0, 0)[1] = static_cast<unsigned short>(c.alpha);
    auto op = FlatOperation<unsigned short>(*layer, c.sample);
    op->DrawPixel(Point{0, 0}, Point{0, 0});
    EXPECT_EQ(layer->PixelAddress(0, 0)[0], c.wantGrey) << c.sample;
    EXPECT_EQ(layer->PixelAddress(0, 0)[1], c.wantAlpha) << c.sample;
  }
}

TEST(InkTextureTest, TheTextureIsTheBrushAlphaStretchedToASquare) {
  // A 4 x 4 opaque brush on a size-8 stroke: texel k samples brush column
  // k / 2, and the last column reads half of its transparent outer neighbour.
  auto brush = std::make_shared<Image<unsigned char>>(PixelFormat(kColorModelGray, 1, true, 1, 1), Rect(0, 0, 4, 4));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      // The grey of 90 must leave no trace in the texture, which is made from alpha alone.
      brush->PixelAddress(x, y)[0] = 90;
      brush->PixelAddress(x, y)[1] = 255;
    }
  auto layer = EmptyLayer<unsigned char>(Rect(0, 0, 4, 4));
  RasterOperationList ops;
  // A count of zero returns zero and adds nothing to the list, although a brush is given.
  EXPECT_EQ(BuildInkToneOperations<unsigned char>(*layer, ops, 0, 8.0f, {brush}), 0);
  EXPECT_TRUE(ops.empty());
  ASSERT_EQ(BuildInkToneOperations<unsigned char>(*layer, ops, 3, 8.0f, {brush}), 3);
  ASSERT_EQ(ops.size(), 3u);
  const Image<unsigned short>& t = *static_cast<InkToneOperation<unsigned char>&>(*ops[0]).texture;
  ASSERT_EQ(t.GetRect(), Rect(0, 0, 8, 8));
  // Texel (0, 0) samples inside the opaque brush, so alpha 255 becomes exactly 32768.
  EXPECT_EQ(*t.PixelAddress(0, 0), 32768);
  EXPECT_EQ(*t.PixelAddress(6, 6), 32768);
  // Texel 7 samples column 3.5, halfway to the transparent outside. Alpha is cut to a whole number
  // before it is scaled to 16 bits, so 127 gives 16320 and not 16384.
  EXPECT_EQ(*t.PixelAddress(7, 0), (127 * 32768 + 128) / 255);  // 127.5 truncated
  // Halved in both directions: 255 / 4 = 63.75 is cut to 63, which gives 8096.
  EXPECT_EQ(*t.PixelAddress(7, 7), (63 * 32768 + 128) / 255);   // a quarter of the corner

  // Two brushes over five operations: 0, 2, 4 draw the first, 1, 3 the second.
  auto narrow = std::make_shared<Image<unsigned char>>(brush->format, Rect(0, 0, 2, 4));
  narrow->CopyFrom(*brush, narrow->GetRect());
  // The list still holds three operations from the call above. The checks below index from 0 and
  // pass only because the new five replace them.
  ASSERT_EQ(BuildInkToneOperations<unsigned char>(*layer, ops, 5, 1.0f, {brush, narrow}), 5);
  const auto textureOf = [&ops](int i) { return static_cast<InkToneOperation<unsigned char>&>(*ops[size_t(i)]).texture; };
  // Pointers are compared: operations that draw the same brush share one texture instead of each
  // building its own.
  EXPECT_EQ(textureOf(0), textureOf(2));
  EXPECT_EQ(textureOf(0), textureOf(4));
  EXPECT_EQ(textureOf(1), textureOf(3));
  EXPECT_NE(textureOf(0), textureOf(1));
  // Half of the brush's longer side, 4 / 2 = 2, since the stroke size of 1 is smaller.
  EXPECT_EQ(textureOf(0)->GetRect(), Rect(0, 0, 2, 2));
  EXPECT_EQ(*textureOf(1)->PixelAddress(0, 0), 32768);

  // The side is the larger of the stroke size and half the brush's longer side, rounded up: 40.2
  // beats 32 and gives 41, while 7 / 2 = 3.5 beats 0 and gives 4.
  const struct {
    int width, height;
    float size;
    int side;
  } sides[] = {{64, 32, 5.0f, 32}, {64, 32, 40.2f, 41}, {7, 3, 0.0f, 4}, {10, 10, 5.0f, 5}};
  for (const auto& s : sides) EXPECT_EQ(InkTextureSide(s.width, s.height, s.size), s.side) << s.width;

  // Operations cannot be made without a brush to take a texture from, so an empty brush list
  // throws.
  EXPECT_THROW(BuildInkToneOperations<unsigned char>(*layer, ops, 2, 8.0f, {}), RenderException);
}

TEST(InkSampleTest, BilinearSamplesFadeBeyondABrushWithAlpha) {
  Image<unsigned char> brush(PixelFormat(kColorModelGray, 1, true, 1, 1), Rect(0, 0, 2, 1));
  brush.PixelAddress(0, 0)[0] = 100;
  brush.PixelAddress(0, 0)[1] = 200;
  brush.PixelAddress(1, 0)[0] = 50;
  brush.PixelAddress(1, 0)[1] = 100;
  Pixel<unsigned char> out(brush.format);
  // Midway between the two pixels, alpha is (200 + 100) / 2 = 150. Each grey weighs as much as the
  // alpha it brings, 100 and 50, so the result is 12500 / 150 = 83 and not the plain mean of 75.
  SampleBilinear(brush, 0.5, 0.0, out);
  EXPECT_EQ(out.data[1], 150);
  EXPECT_EQ(out.data[0], (100 * 100 + 50 * 50) / 150);  // alpha-weighted
  // Half a pixel past the last column, half of its alpha of 100 remains.
  SampleBilinear(brush, 1.5, 0.0, out);
  EXPECT_EQ(out.data[1], 50);
  // A marker value: where the sampled alpha is zero there is no weight to divide by, and the grey
  // must stay unwritten.
  out.data[0] = 7;
  SampleBilinear(brush, -5.0, 3.0, out);
  EXPECT_EQ(out.data[1], 0);
  EXPECT_EQ(out.data[0], 7);  // left as it was

  Image<unsigned char> plain(PixelFormat(kColorModelGray, 1, false, 1, 1), Rect(0, 0, 2, 1));
  plain.PixelAddress(0, 0)[0] = 10;
  plain.PixelAddress(1, 0)[0] = 30;
  Pixel<unsigned char> grey(plain.format);
  // Without alpha both pixels weigh the same: (10 + 30) / 2 = 20.
  SampleBilinear(plain, 0.5, 0.0, grey);
  EXPECT_EQ(grey.data[0], 20);
  SampleBilinear(plain, 9.0, -4.0, grey);  // clamped into the image
  EXPECT_NEAR(grey.data[0], 30, 1);
}

template <typename T>
class RenderInkDabsTest : public ::testing::Test {};
using Depths = ::testing::Types<unsigned char, unsigned short>;
TYPED_TEST_SUITE(RenderInkDabsTest, Depths);

TYPED_TEST(RenderInkDabsTest, NarrowDabsAreDrawnSixPixelsWide) {
  using T = TypeParam;
  auto layer = EmptyLayer<T>(Rect(0, 0, 30, 30));
  RasterOperationList ops{FlatOperation<T>(*layer, 32768)};
  NullProgressSink progress;
  DummyAbortTester abort;
  // No stroke vector: a w x w square centred half a pixel right and below.
  RenderInkDabs<T>({Dab(10.0f, 10.0f, 1.0f)}, *layer, layer->GetRect(), ops, WorkToImageTransformF{}, 6.0f, &abort,
                   &progress);
  int count = 0;
  // The width of 1 is raised to the minimum of 6 passed above. The square spans 7.5 to 13.5, which
  // covers pixels 7 to 12.
  EXPECT_EQ(InkedBox(*layer, &count), Rect(7, 7, 13, 13));
  // A count of 6 x 6 shows that the square is filled, which its bounding box alone would not.
  EXPECT_EQ(count, 36);

  // A vector shorter than half the width still gives a quad w long; a
  // longer one reaches its length ahead, half a width behind.
  const struct {
    BrushDab dab;
    // With a width of 6 the quad starts 3 behind the point, at 7. A vector of 10 ends at 20, while
    // a vector of 1 is shorter than 3 and ends at 13.
    Rect box;
  } cases[] = {
      {Dab(10.0f, 10.0f, 2.0f, 1.0f, 0.0f), Rect(7, 7, 13, 13)},
      {Dab(10.0f, 10.0f, 2.0f, 10.0f, 0.0f), Rect(7, 7, 20, 13)},
      {Dab(10.0f, 10.0f, 2.0f, 0.0f, 10.0f), Rect(7, 7, 13, 20)},
  };
  for (const auto& c : cases) {
    layer = EmptyLayer<T>(Rect(0, 0, 30, 30));
    // The operations draw into the layer they were built with, so the new layer needs new ones
    // before anything is rendered.
    ops = {FlatOperation<T>(*layer, 32768)};
    RenderInkDabs<T>({c.dab}, *layer, layer->GetRect(), ops, WorkToImageTransformF{}, 6.0f, &abort, &progress);
    EXPECT_EQ(InkedBox(*layer), c.box) << c.dab.dx << " " << c.dab.dy;
  }
}

TYPED_TEST(RenderInkDabsTest, OnlyDabsInsideTheClipAreDrawn) {
  using T = TypeParam;
  // The dab's own point decides, with left and top included and right and bottom excluded. A dab
  // at x = 20 is dropped although its 6-pixel square would reach back to 17.
  const Rect clip(10, 10, 20, 20);
  const struct {
    float x, y;
    bool drawn;
  } cases[] = {{10.0f, 15.0f, true},  {15.0f, 10.0f, true},  {20.0f, 15.0f, false}, {15.0f, 20.0f, false},
               {19.9f, 19.9f, true},  {9.99f, 15.0f, false}, {15.0f, 15.0f, true}};
  NullProgressSink progress;
  DummyAbortTester abort;
  for (const auto& c : cases) {
    auto layer = EmptyLayer<T>(Rect(0, 0, 30, 30));
    RasterOperationList ops{FlatOperation<T>(*layer, 32768)};
    RenderInkDabs<T>({Dab(c.x, c.y, 4.0f)}, *layer, clip, ops, WorkToImageTransformF{}, 6.0f, &abort, &progress);
    int count = 0;
    // Counts over the whole layer, so ink outside the clip would show as well.
    InkedBox(*layer, &count);
    EXPECT_EQ(count > 0, c.drawn) << c.x << ", " << c.y;
  }
}

TYPED_TEST(RenderInkDabsTest, ADabKeepsItsOperationWhateverIsClipped) {
  using T = TypeParam;
  auto layer = EmptyLayer<T>(Rect(0, 0, 100, 60));
  RasterOperationList ops;
  // Samples 1000 apart make the alpha of a pixel reveal which operation drew it, at either depth.
  for (int k = 0; k < 20; ++k) ops.push_back(FlatOperation<T>(*layer, static_cast<unsigned short>(1000 * (k + 1))));
  // 45 dabs on a grid, dab 3 outside the clip.
  std::vector<BrushDab> dabs;
  // Dabs are drawn 6 wide and stand 10 apart, so none overlaps another and each pixel read below
  // belongs to one dab.
  for (int i = 0; i < 45; ++i) dabs.push_back(Dab(float(5 + 10 * (i % 9)), float(5 + 10 * (i / 9)), 1.0f));
  dabs[3].x = -50.0f;
  NullProgressSink progress;
  DummyAbortTester abort;
  RenderInkDabs<T>(dabs, *layer, layer->GetRect(), ops, WorkToImageTransformF{}, 6.0f, &abort, &progress);
  auto coverage = [](int k) {
    const int s = 1000 * (k + 1);
    return sizeof(T) == 1 ? (s * 255 + 16384) >> 15 : s;
  };
  // Operations go round by dab index: 23 mod 20 = 3. If the clipped dab 3 did not use up its turn,
  // this one would get operation 2, with an 8-bit alpha of 23 instead of 31.
  const BrushDab& d23 = dabs[23];
  // The 16-bit bilinear texture sample may lose a unit to its fixed point.
  EXPECT_NEAR(int(layer->PixelAddress(int(d23.x), int(d23.y))[1]), coverage(3), 1);
  EXPECT_NEAR(int(layer->PixelAddress(int(dabs[4].x), int(dabs[4].y))[1]), coverage(4), 1);
  EXPECT_NEAR(int(layer->PixelAddress(int(dabs[43].x), int(dabs[43].y))[1]), coverage(3), 1);
  // The neighbours at x = 25 and 45 reach only to 28 and back to 42, so any ink at 35 would be dab
  // 3's.
  EXPECT_EQ(int(layer->PixelAddress(5 + 30, 5)[1]), 0);  // where dab 3 would have been
}

TYPED_TEST(RenderInkDabsTest, TheTransformMapsPointsWidthsAndVectors) {
  using T = TypeParam;
  auto layer = EmptyLayer<T>(Rect(0, 0, 60, 60));
  RasterOperationList ops{FlatOperation<T>(*layer, 32768)};
  // A point is taken relative to the work origin, scaled and moved to the image origin: (10 - 5) x
  // 2 + 20 = 30. Vectors and widths are only scaled.
  WorkToImageTransformF t;
  t.workX = 5.0f;
  t.workY = 5.0f;
  t.imageX = 20.0f;
  t.imageY = 20.0f;
  t.scaleX = t.scaleY = 2.0f;
  NullProgressSink progress;
  DummyAbortTester abort;
  // (10, 10) maps to (30, 30); width 5 to 10, vector (5, 0) to (10, 0).
  RenderInkDabs<T>({Dab(10.0f, 10.0f, 5.0f, 5.0f, 0.0f)}, *layer, layer->GetRect(), ops, t, 6.0f, &abort, &progress);
  // Half the scaled width lies behind and to each side of (30, 30), and the scaled vector of 10
  // reaches ahead to 40.
  EXPECT_EQ(InkedBox(*layer), Rect(25, 25, 40, 35));
}

}  // namespace
