/*
 * Checks the pixel helpers against tables of worked values: number conversion, straight and
 * premultiplied alpha, filling, brush lookup and the mapping from working to image coordinates.
 * The image tests build tiny images, run an in-place operation and read the samples back through
 * PixelAddress. Alpha conversions are judged by the samples and by the format's straightAlpha
 * flag, which the operations update along with the pixels.
 */
#include "paint/toolkit/pixel_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "paint/toolkit/brush_texture.h"
#include "paint/toolkit/stroke_settings.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

TEST(PixelValuesTest, FloatToComponentTruncatesAndClamps) {
  const struct { float v; int byte; int q15; } cases[] = {
      {1.0f, 255, 32768}, {0.999f, 254, 32735}, {-3.0f, 0, 0}, {0.5f, 127, 16384},
      {0.0f, 0, 0},       {7.0f, 255, 32768},   {kNaN, 0, 0},  {float(kInf), 255, 32768},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FloatToByte(c.v), c.byte) << c.v;
    EXPECT_EQ(FloatToShort(c.v), c.q15) << c.v;
  }
}

// Casting NaN or an out-of-range double to int is undefined in C++, so such inputs need results of
// their own: 0 for NaN, the nearer int limit for the rest.
TEST(PixelValuesTest, CeilToIntIsSoundEverywhere) {
  const struct { double x; int expected; } cases[] = {
      {2.0, 2}, {2.01, 3}, {-0.5, 0}, {-2.5, -2}, {0.0, 0},
      {double(kNaN), 0}, {1e300, std::numeric_limits<int>::max()}, {-kInf, std::numeric_limits<int>::min()},
  };
  for (const auto& c : cases) EXPECT_EQ(CeilToInt(c.x), c.expected) << c.x;
}

// Writes the values in storage order, so a format with alpha first needs its alpha listed first.
// The count isn't checked against the format.
Image<unsigned char> OnePixel8(const PixelFormat& f, std::initializer_list<int> values) {
  Image<unsigned char> image(f, Rect(0, 0, 1, 1));
  int i = 0;
  for (int v : values) image.PixelAddress(0, 0)[i++] = (unsigned char)v;
  return image;
}

TEST(PixelValuesTest, PremultiplyRoundTripsBothAlphaPositions) {
  // The two formats differ only in the last argument: 1 stores alpha after the colours, 0 before
  // them.
  const PixelFormat last(kColorModelRGB, 3, true, 1, 1);
  const PixelFormat first(kColorModelRGB, 3, true, 1, 0);
  const struct { PixelFormat f; int straight[4]; int premultiplied[4]; } cases[] = {
      {last, {255, 128, 0, 128}, {128, 64, 0, 128}},
      {first, {128, 255, 128, 0}, {128, 128, 64, 0}},
      {last, {200, 100, 50, 255}, {200, 100, 50, 255}},
      {last, {200, 100, 50, 0}, {0, 0, 0, 0}},
  };
  // With alpha 128, a colour of 128 becomes 128 * 128 / 255 = 64.25, stored as 64. Alpha 0 wipes
  // the colours, so that step can't be undone.
  for (const auto& c : cases) {
    auto image = OnePixel8(c.f, {c.straight[0], c.straight[1], c.straight[2], c.straight[3]});
    PremultiplyImage(image);
    EXPECT_EQ(image.format.straightAlpha, 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(image.PixelAddress(0, 0)[i], c.premultiplied[i]) << i;
  }
  // Unpremultiplying (128, 64, 0, 128) gives (255, 128, 0); alpha 0 passes through.
  auto image = OnePixel8(last, {128, 64, 0, 128});
  // Marks the samples as already premultiplied. Going back rounds to nearest: 64 * 255 / 128 =
  // 127.5 gives 128.
  image.format.straightAlpha = 0;
  UnpremultiplyImage(image);
  EXPECT_EQ(image.format.straightAlpha, 1);
  const unsigned char* p = image.PixelAddress(0, 0);
  EXPECT_EQ(p[0], 255);
  EXPECT_EQ(p[1], 128);
  EXPECT_EQ(p[2], 0);
  EXPECT_EQ(p[3], 128);
  auto clear = OnePixel8(last, {9, 8, 7, 0});
  UnpremultiplyImage(clear);
  EXPECT_EQ(clear.PixelAddress(0, 0)[0], 9);
  EXPECT_EQ(clear.PixelAddress(0, 0)[2], 7);
}

// Before each call the flag is set to the opposite of what that conversion leaves on an image with
// alpha, so a stray write would show.
TEST(PixelValuesTest, ImagesWithoutAlphaAreLeftAlone) {
  auto image = OnePixel8(PixelFormat::RGB(), {10, 20, 30});
  image.format.straightAlpha = 0;
  UnpremultiplyImage(image);
  EXPECT_EQ(image.format.straightAlpha, 0);
  image.format.straightAlpha = 1;
  PremultiplyImage(image);
  EXPECT_EQ(image.format.straightAlpha, 1);
  EXPECT_EQ(image.PixelAddress(0, 0)[1], 20);
}

TEST(PixelValuesTest, Unpremultiply16BitClampsAndKeepsAlphaZero) {
  // The image starts at (5, 7), so pixels are addressed in its own coordinates and not from zero.
  Image<unsigned short> image(PixelFormat::RGBA(), Rect(5, 7, 8, 8));
  // 20000 * 32768 / 16384 = 40000 exceeds full scale and clamps to 32768. Alpha 0 leaves nothing
  // to divide by, so 1, 2, 3 stay.
  const unsigned short pixels[3][4] = {{20000, 16384, 8192, 16384}, {1, 2, 3, 0}, {32768, 0, 100, 32768}};
  const unsigned short expected[3][4] = {{32768, 32768, 16384, 16384}, {1, 2, 3, 0}, {32768, 0, 100, 32768}};
  for (int x = 0; x < 3; ++x)
    for (int i = 0; i < 4; ++i) image.PixelAddress(5 + x, 7)[i] = pixels[x][i];
  image.format.straightAlpha = 0;
  UnpremultiplyImage(image);
  EXPECT_EQ(image.format.straightAlpha, 1);
  for (int x = 0; x < 3; ++x)
    for (int i = 0; i < 4; ++i) EXPECT_EQ(image.PixelAddress(5 + x, 7)[i], expected[x][i]) << x << i;
}

TEST(PixelValuesTest, FillWritesAlphaOnlyWhenBothHaveIt) {
  const struct { bool valueAlpha; int alpha; } cases[] = {{true, 300}, {false, 777}};
  for (const auto& c : cases) {
    Image<unsigned short> image(PixelFormat::RGBA(), Rect(0, 0, 3, 2));
    // The 777 reveals whether the fill touched alpha: a value with alpha replaces it, one without
    // must leave it.
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) image.PixelAddress(x, y)[3] = 777;
    Pixel<unsigned short> value(PixelFormat(kColorModelRGB, 3, c.valueAlpha, 1, 1));
    value[0] = 1;
    value[1] = 2;
    value[2] = 3;
    if (c.valueAlpha) value[3] = 300;
    FillImage(image, value);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) {
        const unsigned short* p = image.PixelAddress(x, y);
        EXPECT_EQ(p[0], 1);
        EXPECT_EQ(p[2], 3);
        EXPECT_EQ(p[3], c.alpha);
      }
  }
}

TEST(PixelValuesTest, HolderStatus) {
  std::shared_ptr<Image<unsigned char>> holder;
  EXPECT_EQ(int(ImageHolderStatus(holder)), -1);
  holder = std::make_shared<Image<unsigned char>>(PixelFormat::RGB(), Rect(0, 0, 1, 1));
  EXPECT_EQ(int(ImageHolderStatus(holder)), 0);
}

// Indices outside 0..3 clamp to the nearer end. A use count of at least 2 shows that another owner
// remains besides the returned pointer.
TEST(PixelValuesTest, GetBrushClampsAndSharesTheGroup) {
  TextureList list(4, 1);
  EXPECT_EQ(list.GetBrush(-5), list.GetBrush(0));
  EXPECT_EQ(list.GetBrush(4 + 3), list.GetBrush(3));
  EXPECT_NE(list.GetBrush(0), list.GetBrush(3));
  const auto held = list.GetBrush(1);
  EXPECT_GE(held.use_count(), 2);
}

// Centres are (left + right - 1) / 2, so a width of 100 gives 49.5. The document is divided by the
// scale first: 3000 / 2 = 1500 gives centre 749.5 and, over a working width of 600, a factor of
// 2.5.
TEST(PixelValuesTest, WorkToImageTransformMapsCentresAndScales) {
  const struct { Rect document, work; double scale; double workX, imageX, imageY, scaleX, scaleY; } cases[] = {
      {{0, 0, 100, 80}, {0, 0, 100, 80}, 1.0, 49.5, 49.5, 39.5, 1.0, 1.0},
      {{0, 0, 3000, 2000}, {0, 0, 600, 400}, 1.0, 299.5, 1499.5, 999.5, 5.0, 5.0},
      {{0, 0, 3000, 2000}, {0, 0, 600, 400}, 2.0, 299.5, 749.5, 499.5, 2.5, 2.5},
      // Outward division: 0..101 over 2 becomes 0..51.
      {{0, 0, 101, 100}, {0, 0, 101, 100}, 2.0, 50.0, 25.0, 24.5, 51.0 / 101.0, 0.5},
      // A scale that is not positive leaves the document as it is.
      {{0, 0, 100, 80}, {0, 0, 100, 80}, 0.0, 49.5, 49.5, 39.5, 1.0, 1.0},
  };
  for (const auto& c : cases) {
    StrokeSettings s;
    s.documentRect = c.document;
    s.workRect = c.work;
    const WorkToImageTransform t = s.WorkToImageTransform(c.scale);
    EXPECT_DOUBLE_EQ(t.workX, c.workX);
    EXPECT_DOUBLE_EQ(t.imageX, c.imageX);
    EXPECT_DOUBLE_EQ(t.imageY, c.imageY);
    EXPECT_DOUBLE_EQ(t.scaleX, c.scaleX);
    EXPECT_DOUBLE_EQ(t.scaleY, c.scaleY);
    const WorkToImageTransformF f = s.WorkToImageTransformF(c.scale);
    EXPECT_FLOAT_EQ(f.workX, float(c.workX));
    EXPECT_FLOAT_EQ(f.imageY, float(c.imageY));
    EXPECT_FLOAT_EQ(f.scaleX, float(c.scaleX));
    // The working centre lands on the image centre.
    const PointD centre = t.Map(PointD{t.workX, t.workY});
    EXPECT_DOUBLE_EQ(centre.x, c.imageX);
  }
}

}  // namespace
