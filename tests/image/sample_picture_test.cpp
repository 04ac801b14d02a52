/*
 * Checks the generated sample picture: equal sizes give equal pixels, the 8-bit form matches the
 * 16-bit one, and counts of dark, bright, saturated and sharp-edged pixels exceed set minimums.
 */
#include "image/sample_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

TEST(SamplePictureTest, SameSizeSamePixels) {
  auto a = MakeSamplePicture16(240, 160), b = MakeSamplePicture16(240, 160);
  for (int y = 0; y < 160; ++y)
    ASSERT_EQ(0, std::memcmp(a->PixelAddress(0, y), b->PixelAddress(0, y), 240 * 3 * sizeof(unsigned short)));
}

TEST(SamplePictureTest, EightBitIsTheSixteenBitConverted) {
  auto deep = MakeSamplePicture16(120, 80);
  auto flat = MakeSamplePicture8(120, 80);
  // Maps 0..32768 to 0..255. Adding 16384, half the divisor, rounds to nearest: 16384 * 255 +
  // 16384 = 4194304, and >> 15 gives 128.
  for (int y = 0; y < 80; ++y)
    for (int i = 0; i < 120 * 3; ++i)
      ASSERT_EQ(flat->PixelAddress(0, y)[i], (deep->PixelAddress(0, y)[i] * 255 + 16384) >> 15);
}

// The picture must exercise what renders are judged on: range, dark areas,
// saturated colour and fine detail.
TEST(SamplePictureTest, LooksLikeAPhoto) {
  auto image = MakeSamplePicture8(600, 400);
  int dark = 0, saturated = 0, bright = 0, sharpSteps = 0;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 600; ++x) {
      const unsigned char* p = image->PixelAddress(x, y);
      const int hi = std::max({p[0], p[1], p[2]}), lo = std::min({p[0], p[1], p[2]});
      dark += hi < 40;
      bright += lo > 220;
      saturated += hi > 150 && lo < 50;
      // Compares the second channel with the left neighbour's, three values back; x > 0 keeps the
      // first column from reading before its row.
      if (x > 0 && std::abs(p[1] - p[1 - 3]) > 60) ++sharpSteps;
    }
  }
  const int total = 600 * 400;
  EXPECT_GT(dark, total / 100);
  EXPECT_GT(bright, total / 200);
  EXPECT_GT(saturated, total / 100);
  EXPECT_GT(sharpSteps, 400);
}

}  // namespace
