#include "paint/toolkit/detail_narrowing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "paint/toolkit/pixel_values.h"

namespace {

TEST(DetailNarrowingTest, ShrinksPastOneAndAHalfCrossings) {
  const struct {
    int64_t pixels;
    int radius;
    float expected;
  } rows[] = {{0, 5, 1.0f},    {11, 5, 1.0f}, {16, 5, 1.0f}, {22, 5, 0.75f}, {28, 5, 0.589286f},
              {1000, 5, 0.5f}, {0, 0, 1.0f}, {2, 0, 0.75f}, {5, -3, 0.5f}};
  for (const auto& r : rows)
    EXPECT_NEAR(DetailCrowdScale(r.pixels, r.radius), r.expected, 1e-5f) << r.pixels << " " << r.radius;
}

TEST(DetailNarrowingTest, ShrinksWhereTheBlurTookAFeature) {
  const struct {
    double difference;
    float expected;
  } rows[] = {{0.0, 1.0f}, {20.0, 1.0f}, {30.0, 0.666667f}, {40.0, 0.5f}, {200.0, 0.5f}, {std::nan(""), 1.0f}};
  for (const auto& r : rows) EXPECT_NEAR(LostDetailScale(r.difference), r.expected, 1e-6f) << r.difference;
}

// A medium's own range: narrowing from 10 down to a fifth.
TEST(DetailNarrowingTest, AMediumsRangeNarrowsSoonerAndFurther) {
  const LostDetailRange range{10.0, 0.2};
  const struct {
    double difference;
    float expected;
  } rows[] = {{10.0, 1.0f}, {15.0, 0.666667f}, {40.0, 0.25f}, {100.0, 0.2f}};
  for (const auto& r : rows) EXPECT_NEAR(LostDetailScale(r.difference, range), r.expected, 1e-6f) << r.difference;
}


// Crowded detail lines narrow a stroke seeded among them, a lone contour or
// a window clipped to a flat map does not; the lost detail narrows it where
// the twin differs.
TEST(DetailNarrowingTest, TakesTheSmallerOfCrowdingAndLostDetail) {
  const Rect r(0, 0, 40, 30);
  Image<unsigned char> colour(PixelFormat::RGB(), r), sharp(PixelFormat::RGB(), r);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x)
      for (int c = 0; c < 3; ++c) colour.PixelAddress(x, y)[c] = sharp.PixelAddress(x, y)[c] = 150;
  // Three channels 30 apart: a distance of 30.
  for (int c = 0; c < 3; ++c) sharp.PixelAddress(35, 5)[c] = 180;
  SingleChannelImage<unsigned char> map(r);
  map.Fill(0, r);
  for (int y = 0; y < 30; ++y) map.At(30, y) = 1;
  for (int y = 10; y < 20; ++y)
    for (int x = 6; x < 16; x += 6) map.At(x, y) = 1;
  const DetailCounts counts(&map);
  const struct {
    Point p;
    const Image<unsigned char>* twin;
    float expected;
  } rows[] = {
      // Two lines of ten within the 11 x 11 window: 20 / 11 crossings.
      {{10, 15}, nullptr, float(1.5 / (20.0 / 11.0))},
      {{30, 15}, nullptr, 1.0f},             // one line: one crossing
      {{35, 5}, &sharp, float(20.0 / 30.0)}, // lost detail only
      {{35, 5}, nullptr, 1.0f},
      {{10, 15}, &sharp, float(1.5 / (20.0 / 11.0))},
  };
  for (const auto& row : rows)
    EXPECT_NEAR(DetailNarrowing(counts, colour, row.twin, row.p, 10.0), row.expected, 1e-5f)
        << row.p.x << "," << row.p.y;
}


// The twin of a picture with alpha keeps its alpha: a twin of zeros would
// narrow every stroke and paint it black.
TEST(DetailNarrowingTest, TheUnblurredTwinKeepsTheAlpha) {
  const Rect r(0, 0, 4, 3);
  Image<unsigned char> working(PixelFormat::RGBA(), r);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      unsigned char* p = working.PixelAddress(x, y);
      p[0] = 200, p[1] = 100, p[2] = 50, p[3] = (unsigned char)(x == 0 ? 255 : 51);
    }
  Image<unsigned char> colour(working.format, r);
  colour.CopyFrom(working);
  PremultiplyImage(colour);
  const Image<unsigned char> twin = UnblurredTwin(working, colour);
  ASSERT_TRUE(SharpMatches(&twin, colour));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(std::memcmp(twin.PixelAddress(x, y), colour.PixelAddress(x, y), 4), 0) << x << "," << y;
  EXPECT_EQ(LostDetail(colour, twin, Point{1, 1}), 0.0);
}

// Without alpha there is nothing to convert, so the twin reads the working
// image in place over the colour image's rectangle instead of copying it.
TEST(DetailNarrowingTest, TheUnblurredTwinOfAnOpaquePictureIsAView) {
  Image<unsigned char> working(PixelFormat::RGB(), Rect(0, 0, 6, 5));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x)
      for (int c = 0; c < 3; ++c) working.PixelAddress(x, y)[c] = (unsigned char)(40 * x + 7 * y + c);
  const Image<unsigned char> colour(working.format, Rect(1, 1, 5, 4));
  const Image<unsigned char> twin = UnblurredTwin(working, colour);
  ASSERT_TRUE(SharpMatches(&twin, colour));
  EXPECT_EQ(twin.GetRect(), colour.GetRect());
  EXPECT_EQ(twin.PixelAddress(1, 1), working.PixelAddress(1, 1));
  EXPECT_EQ(twin.PixelAddress(4, 3), working.PixelAddress(4, 3));

  // Reaching past the working image it is a copy, the outside left empty.
  const Image<unsigned char> wider(working.format, Rect(4, 3, 8, 6));
  const Image<unsigned char> copied = UnblurredTwin(working, wider);
  EXPECT_EQ(copied.GetRect(), wider.GetRect());
  EXPECT_NE(copied.PixelAddress(4, 3), working.PixelAddress(4, 3));
  EXPECT_EQ(std::memcmp(copied.PixelAddress(5, 4), working.PixelAddress(5, 4), 3), 0);
}

}  // namespace
