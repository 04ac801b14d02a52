/*
 * Checks how BuildBrushTexture turns an 8-bit grey and alpha brush into a 16-bit texture of value
 * and coverage. Uniform brushes isolate the arithmetic of the two factors, a half-opaque brush
 * tests the scaling and both instantiations, and zero-sized images test the limits. Results are on
 * the scale 0..32768, and the value already includes the coverage.
 */
#include "paint/toolkit/brush_stamp_texture.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

const PixelFormat kGreyAlpha(kColorModelGray, 1, true, 1, 1);
const PixelFormat kValueAlpha(kColorModelGray, 1, true, 0, 1);

// A uniform brush, built at the texture's size so the scaling keeps it uniform.
void Uniform(int grey, int alpha, double alphaScale, double greyAmount, int& value, int& outAlpha) {
  Image<unsigned char> brush(kGreyAlpha, Rect(0, 0, 8, 6));
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      brush.PixelAddress(x, y)[0] = (unsigned char)grey;
      brush.PixelAddress(x, y)[1] = (unsigned char)alpha;
    }
  // The texture starts at (10, 20) while the brush starts at (0, 0), so code that confuses the two
  // origins would be caught.
  Image<unsigned short> texture(kValueAlpha, Rect(10, 20, 18, 26));
  BuildBrushTexture<unsigned char>(brush, texture, alphaScale, greyAmount);
  // One inner pixel supplies the result, and the loop then holds the rest to it, edges included.
  value = texture.PixelAddress(13, 23)[0];
  outAlpha = texture.PixelAddress(13, 23)[1];
  for (int y = 20; y < 26; ++y)
    for (int x = 10; x < 18; ++x) {
      EXPECT_EQ(texture.PixelAddress(x, y)[0], value);
      EXPECT_EQ(texture.PixelAddress(x, y)[1], outAlpha);
    }
}

TEST(BrushStampTextureTest, CoverageAndValue) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The cases fit value = coverage x (1 - greyAmount x (1 - grey / 255)). Grey 128 with amount 1
  // gives 32768 x 128 / 255 = 16448. An alphaScale of 2.5 is capped at full coverage, and a
  // negative or NaN scale gives none. A NaN greyAmount clears the value but keeps the coverage.
  const struct { int grey, alpha; double alphaScale, greyAmount; int value, outAlpha; } cases[] = {
      {255, 255, 1.0, 0.0, 32768, 32768},
      {255, 128, 1.0, 0.0, 16448, 16448},
      {0, 255, 1.0, 0.25, 24576, 32768},  // 32768 x (1 - greyAmount)
      {0, 255, 1.0, 1.0, 0, 32768},
      {128, 255, 1.0, 1.0, 16448, 32768},
      {200, 255, 2.5, 0.0, 32768, 32768},
      {200, 255, 0.0, 0.7, 0, 0},
      {200, 255, -1.0, 0.5, 0, 0},
      {200, 255, nan, 0.5, 0, 0},
      {200, 255, 1.0, nan, 0, 32768},
      {0, 255, 1.0, 3.0, 0, 32768},  // outside 0..1 still lands in 0..32768
  };
  for (const auto& c : cases) {
    // -1 cannot come out of a 16-bit unsigned channel, so a result that was never set would fail.
    int value = -1, alpha = -1;
    Uniform(c.grey, c.alpha, c.alphaScale, c.greyAmount, value, alpha);
    EXPECT_EQ(value, c.value) << c.grey << " " << c.alpha << " " << c.alphaScale << " " << c.greyAmount;
    EXPECT_EQ(alpha, c.outAlpha) << c.grey << " " << c.alpha << " " << c.alphaScale;
  }
}

TEST(BrushStampTextureTest, ScalesTheBrushOntoTheTexture) {
  // Opaque left half, clear right half; both instantiations agree.
  Image<unsigned char> brush(kGreyAlpha, Rect(0, 0, 8, 8));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      brush.PixelAddress(x, y)[0] = 255;
      brush.PixelAddress(x, y)[1] = x < 4 ? 255 : 0;
    }
  // Four times the brush's width and twice its height, so the opaque edge at brush column 4 lands
  // near texture column 16. Columns 2 and 29 are checked because they lie well away from the
  // blended zone.
  Image<unsigned short> a(kValueAlpha, Rect(0, 0, 32, 16));
  Image<unsigned short> b(kValueAlpha, Rect(0, 0, 32, 16));
  BuildBrushTexture<unsigned char>(brush, a, 1.0, 0.0);
  BuildBrushTexture<unsigned short>(brush, b, 1.0, 0.0);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) {
      EXPECT_EQ(a.PixelAddress(x, y)[1], b.PixelAddress(x, y)[1]);
      // A value above its coverage would be brighter than full paint allows.
      EXPECT_LE(a.PixelAddress(x, y)[0], a.PixelAddress(x, y)[1]);
    }
  EXPECT_GE(a.PixelAddress(2, 8)[1], 32640);  // bilinear growth may land one grey step low
  EXPECT_EQ(a.PixelAddress(29, 8)[1], 0);
}

TEST(BrushStampTextureTest, EmptyBrushCoversNothingAndEmptyTextureIsFine) {
  Image<unsigned char> empty(kGreyAlpha, Rect(0, 0, 0, 0));
  Image<unsigned short> texture(kValueAlpha, Rect(0, 0, 3, 3));
  // There is no brush pixel to sample, so the coverage must come out as zero instead of being read
  // from the empty image.
  BuildBrushTexture<unsigned char>(empty, texture, 1.0, 0.0);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(texture.PixelAddress(x, y)[1], 0);
  Image<unsigned char> brush(kGreyAlpha, Rect(0, 0, 2, 2));
  Image<unsigned short> none(kValueAlpha, Rect(0, 0, 0, 5));
  // With zero width and five rows there is nothing to write; the call only has to return.
  BuildBrushTexture<unsigned char>(brush, none, 1.0, 0.0);
}

}  // namespace
