// The pixel compositing the drawing media share, 8- and 16-bit: the
// straight-alpha over, the fill of every sample and the 16-bit premultiply.
#include <gtest/gtest.h>

#include <cstring>

#include "media/common/pixel_compositing.h"
#include "paint/toolkit/pixel_values.h"

namespace {

const PixelFormat kRGBA = PixelFormat::RGBA();
// With alpha at index 0 the colours start at index 1, which catches code that assumes alpha comes
// last.
const PixelFormat kAlphaFirst(kColorModelRGB, 3, true, 1, 0);

// All colour samples get the same value. The alpha argument is ignored when the format has none,
// so callers may pass anything there.
template <typename T>
Pixel<T> Make(const PixelFormat& f, int color, int alpha) {
  Pixel<T> p(f);
  p.SetColor(T(color));
  if (f.hasAlpha) *p.Alpha() = T(alpha);
  return p;
}

// One case serves both channel orders. When bottomAlpha is false, bottomAlphaValue has no effect.
struct OverCase {
  const char* name;
  bool bottomAlpha;
  int top, topAlpha, bottom, bottomAlphaValue;
  int before;  // the result's colour before the call
  int color, alpha;
};

template <typename T>
void CheckOver(const OverCase& c, const PixelFormat& format) {
  SCOPED_TRACE(c.name);
  // A bottom without alpha is plain RGB whatever order the top and the result use, so the two can
  // differ in layout.
  const PixelFormat bottomFormat = c.bottomAlpha ? format : PixelFormat::RGB();
  const Pixel<T> top = Make<T>(format, c.top, c.topAlpha);
  const Pixel<T> bottom = Make<T>(bottomFormat, c.bottom, c.bottomAlphaValue);
  // The result starts with alpha 7, a value the inputs do not use, so an expected 7 means that the
  // alpha was left unwritten.
  Pixel<T> result = Make<T>(format, c.before, 7);
  OverPixel(top, bottom, result);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(result[format.FirstColorIndex() + k], c.color);
  EXPECT_EQ(*result.Alpha(), c.alpha);
}

TEST(PixelOverTest, EightBit) {
  // In the first case 200 x 127 / 255 is 99.6 and truncates to 99. With both alphas 0 there is no
  // colour to work out, so the 77 from before the call stays.
  const OverCase cases[] = {
      {"half top of 0 over 200", true, 0, 128, 200, 255, 0, 99, 255},
      {"both alphas 0 keep the result's colour", true, 10, 0, 200, 0, 77, 77, 0},
      {"transparent top shows the bottom", true, 10, 0, 200, 90, 0, 200, 90},
      {"opaque top is copied", true, 10, 255, 200, 90, 0, 10, 255},
      // Without a bottom alpha the result's alpha is not written.
      {"no bottom alpha, coverage 1", false, 0, 1, 255, 0, 0, 254, 7},
      {"no bottom alpha, opaque", false, 33, 255, 255, 0, 0, 33, 7},
  };
  for (const OverCase& c : cases) {
    CheckOver<unsigned char>(c, kRGBA);
    CheckOver<unsigned char>(c, kAlphaFirst);
  }
}

TEST(PixelOverTest, SixteenBit) {
  // Without a bottom alpha the 16-bit blend rounds: half of 30001 is 15000.5 and gives 15001. Over
  // a bottom that has alpha it truncates, as the opaque-bottom check below shows.
  const OverCase cases[] = {
      {"both alphas 0", true, 1000, 0, 2000, 0, 55, 55, 0},
      {"half over opaque", true, 0, 16384, 30000, 32768, 0, 15000, 32768},
      {"full over half", true, 100, 32768, 30000, 16384, 0, 100, 32768},
      {"no bottom alpha", false, 0, 16384, 30001, 0, 0, 15001, 7},
  };
  for (const OverCase& c : cases) {
    CheckOver<unsigned short>(c, kRGBA);
    CheckOver<unsigned short>(c, kAlphaFirst);
  }
}

// An opaque bottom gives (bottom x (full - a) + top x a) / full, truncated,
// for every coverage, also when the result is the bottom itself.
template <typename T>
void CheckOpaqueBottom(int full) {
  // All 256 coverages are tried at 8 bits. At 16 bits a step of 97 cuts the run to 338 values.
  for (int a = 0; a <= full; a += (full == 255 ? 1 : 97)) {
    // Both pixels are made anew for each coverage because the call overwrites the bottom.
    Pixel<T> top = Make<T>(kRGBA, full / 3, a);
    Pixel<T> bottom = Make<T>(kRGBA, full - 5, full);
    // At 8 bits with a = 128 this is (250 x 127 + 85 x 128) / 255 = 167.2, so 167.
    const int64_t expected = (int64_t(full - 5) * (full - a) + int64_t(full / 3) * a) / full;
    // Bottom and result are the same pixel, so OverPixel must read what it needs of the bottom
    // before writing over it.
    OverPixel(top, bottom, bottom);
    ASSERT_EQ(bottom[0], expected) << a;
    ASSERT_EQ(*bottom.Alpha(), full) << a;
  }
}

TEST(PixelOverTest, OpaqueBottomInPlace) {
  CheckOpaqueBottom<unsigned char>(255);
  CheckOpaqueBottom<unsigned short>(32768);
}

template <typename T>
class FillValueTest : public testing::Test {};
using Depths = testing::Types<unsigned char, unsigned short>;
// Each test body of the suite is compiled and run once for every type in the list.
TYPED_TEST_SUITE(FillValueTest, Depths);

TYPED_TEST(FillValueTest, EverySampleAlphaIncluded) {
  using T = TypeParam;
  for (const PixelFormat& f : {kRGBA, kAlphaFirst, PixelFormat::RGB(), PixelFormat::OneChannel()}) {
    // The rectangle starts at a negative x and away from row 0, so a fill that took coordinates as
    // plain offsets would miss it.
    Image<T> image(f, Rect(-3, 5, 6, 9));
    FillValue(image, T(201));
    for (int y = 5; y < 9; ++y)
      for (int i = 0; i < 9 * f.totalChannels; ++i) ASSERT_EQ(image.PixelAddress(-3, y)[i], T(201));
  }
  SingleChannelImage<T> field(Rect(2, 2, 7, 4));
  FillValue(field, T(9));
  for (int y = 2; y < 4; ++y)
    for (int x = 2; x < 7; ++x) EXPECT_EQ(field.At(x, y), T(9));
  Image<T> empty(kRGBA, Rect(4, 4, 4, 9));
  FillValue(empty, T(1));  // nothing to write, nothing read
}

TEST(PremultiplyTest, SixteenBitHalfAlpha) {
  Image<unsigned short> image(kRGBA, Rect(0, 0, 2, 1));
  unsigned short* p = image.PixelAddress(0, 0);
  // Two RGBA pixels: the first at half alpha, the second fully transparent with colour still in
  // it, which must become 0.
  const unsigned short values[8] = {32768, 1, 3, 16384, 32768, 32768, 0, 0};
  std::memcpy(p, values, sizeof(values));
  PremultiplyImage(image);
  EXPECT_EQ(p[0], 16384);
  EXPECT_EQ(p[1], 1);  // (1 x 16384 + 16384) >> 15
  // (3 x 16384 + 16384) >> 15 is exactly 2, so 1.5 rounds up.
  EXPECT_EQ(p[2], 2);
  EXPECT_EQ(p[3], 16384);
  EXPECT_EQ(p[4], 0);  // alpha 0
  EXPECT_EQ(image.format.straightAlpha, 0);

  Image<unsigned short> opaque(PixelFormat::RGB(), Rect(0, 0, 1, 1));
  opaque.PixelAddress(0, 0)[0] = 32768;
  PremultiplyImage(opaque);
  EXPECT_EQ(opaque.PixelAddress(0, 0)[0], 32768);
  // With no alpha there is nothing to multiply by: samples and the straight-alpha flag both stay
  // as they were.
  EXPECT_EQ(opaque.format.straightAlpha, 1);
}

}  // namespace
