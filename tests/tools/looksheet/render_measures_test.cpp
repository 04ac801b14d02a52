/*
 * Checks the numbers that compare a render with its photo, and the bounds that mark them as out of
 * range. Small pictures are built by Filled, Set and Structured so that each expected value can be
 * worked out by hand. A photo first becomes a PhotoReference, which MeasureRender then reads
 * together with the render. The bounds test skips pictures and fills RenderMeasures directly. A
 * measure that has no meaning for its input is expected to be NaN, not zero.
 */
#include "render_measures.h"

#include <gtest/gtest.h>

#include <cmath>

#include "measure_bounds.h"

namespace looksheet {
namespace {

RgbPicture Filled(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  RgbPicture p{w, h, {}};
  for (int i = 0; i < w * h; ++i) p.rgb.insert(p.rgb.end(), {r, g, b});
  return p;
}

// The pixel must lie inside the picture, as the offset is not checked.
void Set(RgbPicture& p, int x, int y, uint8_t r, uint8_t g, uint8_t b) {
  uint8_t* px = p.rgb.data() + (size_t(y) * size_t(p.width) + size_t(x)) * 3;
  px[0] = r;
  px[1] = g;
  px[2] = b;
}

// A picture with tonal structure: a diagonal ramp with a dark square.
RgbPicture Structured(int w, int h) {
  RgbPicture p = Filled(w, h, 0, 0, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // At 120 x 80 the sum x + y reaches 198, so v runs from 40 to 238 and all three samples fit
      // a byte without wrapping.
      const uint8_t v = uint8_t(40 + (x + y) * 200 / (w + h));
      Set(p, x, y, v, uint8_t(v / 2 + 60), uint8_t(255 - v));
    }
  // At 120 x 80 this covers 30 x 20 = 600 of 9600 pixels, a share of 0.0625, which alone is enough
  // for the dark share above 0.05 that the equality test expects.
  for (int y = h / 4; y < h / 2; ++y)
    for (int x = w / 4; x < w / 2; ++x) Set(p, x, y, 5, 5, 10);
  return p;
}

TEST(RenderMeasuresTest, ARenderEqualToThePhotoKeepsEverything) {
  const RgbPicture photo = Structured(120, 80);
  const PhotoReference reference = MakePhotoReference(photo);
  const RenderMeasures m = MeasureRender(reference, photo, 30.0);
  EXPECT_NEAR(m.lightnessDifference, 0.0, 1e-9);
  EXPECT_NEAR(m.chromaRatio, 1.0, 1e-9);
  EXPECT_EQ(m.fleckShare, 0.0);
  EXPECT_NEAR(m.tonalCorrelation, 1.0, 1e-9);
  EXPECT_EQ(m.rmseToPhoto, 0.0);
  EXPECT_GT(reference.darkShare, 0.05);
  EXPECT_LT(m.darkMeanLightness, 5.0);
  EXPECT_EQ(m.darkShareAbove, 0.0);
}

TEST(RenderMeasuresTest, ChromaRatioIsTheRendersMeanChromaOverThePhotos) {
  const RgbPicture photo = Filled(10, 10, 200, 40, 40);
  RgbPicture halfGrey = photo;
  // Grey of the same lightness would change L*; the ratio reads chroma only.
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 10; ++x) Set(halfGrey, x, y, 128, 128, 128);
  const PhotoReference reference = MakePhotoReference(photo);
  EXPECT_NEAR(MeasureRender(reference, photo, 30.0).chromaRatio, 1.0, 1e-9);
  // Half the pixels keep the photo's chroma and half have practically none, so the mean halves.
  EXPECT_NEAR(MeasureRender(reference, halfGrey, 30.0).chromaRatio, 0.5, 1e-6);
  // A grey photo has no chroma to keep.
  EXPECT_TRUE(std::isnan(MeasureRender(MakePhotoReference(Filled(10, 10, 90, 90, 90)), halfGrey, 30.0).chromaRatio));
  // Nor does a render of another size get compared pixel by pixel.
  const RenderMeasures other = MeasureRender(MakePhotoReference(Filled(8, 8, 200, 40, 40)), photo, 30.0);
  // NaN equals nothing, itself included, so isnan is needed here. A difference of 0 would read as
  // a perfect match.
  EXPECT_TRUE(std::isnan(other.lightnessDifference));
  EXPECT_TRUE(std::isnan(other.tonalCorrelation));
}

TEST(RenderMeasuresTest, FlecksAreLightSpotsThePhotoLacks) {
  // Mid grey, L* 53.6: white spots lie 46 above it, light grey (L* 80) only 26.
  const RgbPicture photo = Filled(64, 64, 128, 128, 128);
  RgbPicture render = photo;
  int flecks = 0;
  for (int y = 4; y < 64; y += 8)
    for (int x = 4; x < 64; x += 8) {
      // The coordinates are 4, 12, ... 60, so x + y is a multiple of 8 and every second spot is a
      // multiple of 16: 4 + 12 = 16 turns white, 4 + 4 = 8 light grey. That gives 32 of each among
      // the 64 spots.
      if ((x + y) % 16 == 0) {
        Set(render, x, y, 255, 255, 255);
        ++flecks;
      } else {
        Set(render, x, y, 198, 198, 198);
      }
    }
  const RenderMeasures m = MeasureRender(MakePhotoReference(photo), render, 30.0);
  EXPECT_EQ(flecks, 32);
  // Only the white spots may count; with the light grey ones the share would be 64 / 4096.
  EXPECT_NEAR(m.fleckShare, 32.0 / 4096.0, 1e-12);
}

TEST(RenderMeasuresTest, FleckShareComparesWithTheBaseItIsGiven) {
  const std::vector<float> base{10, 10, 10, 10};
  // The rises are 0, 30, 30.5 and 80. One of exactly 30 does not count, so two of four remain.
  EXPECT_EQ(FleckShare(base, {10, 40, 40.5f, 90}), 0.5);
}

TEST(RenderMeasuresTest, DarkKeepReadsTheRenderWhereThePhotoIsDark) {
  RgbPicture photo = Filled(20, 10, 255, 255, 255);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) Set(photo, x, y, 0, 0, 0);
  RgbPicture render = photo;
  // sRGB 119 is L* 50.0: a lifted dark.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 5; ++x) Set(render, x, y, 119, 119, 119);
  const PhotoReference reference = MakePhotoReference(photo);
  const RenderMeasures m = MeasureRender(reference, render, 30.0);
  EXPECT_NEAR(reference.darkShare, 0.5, 1e-12);
  // Of the 100 dark pixels 50 were lifted to L* 50 and 50 stayed at 0, which averages 25. Counting
  // the white half too would give 62.5.
  EXPECT_NEAR(m.darkMeanLightness, 25.0, 0.1);
  EXPECT_NEAR(m.darkShareAbove, 0.5, 1e-12);
  // Without darks there is nothing to keep.
  const RgbPicture light = Filled(20, 10, 119, 119, 119);
  EXPECT_TRUE(std::isnan(MeasureRender(MakePhotoReference(light), light, 30.0).darkShareAbove));
}

TEST(RenderMeasuresTest, CorrelationFollowsTheTonalLayout) {
  const std::vector<float> ramp{1, 2, 3, 4, 5};
  EXPECT_NEAR(PearsonCorrelation(ramp, ramp), 1.0, 1e-12);
  EXPECT_NEAR(PearsonCorrelation(ramp, {10, 8, 6, 4, 2}), -1.0, 1e-12);
  EXPECT_NEAR(PearsonCorrelation(ramp, {3, 5, 7, 9, 11}), 1.0, 1e-12);
  // A constant series has no variance to divide by, so the correlation is undefined.
  EXPECT_TRUE(std::isnan(PearsonCorrelation(ramp, {4, 4, 4, 4, 4})));
}

TEST(RenderMeasuresTest, RmseRunsFromZeroToOne) {
  const RgbPicture black = Filled(4, 4, 0, 0, 0), white = Filled(4, 4, 255, 255, 255);
  EXPECT_EQ(RgbRmse(black, black), 0.0);
  EXPECT_NEAR(RgbRmse(black, white), 1.0, 1e-12);
  RgbPicture half = black;
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 2; ++y) Set(half, x, y, 255, 255, 255);
  // Two of four rows differ by the full range, so the mean square is 0.5 and its root about 0.707;
  // a mean absolute difference would give 0.5.
  EXPECT_NEAR(RgbRmse(black, half), std::sqrt(0.5), 1e-12);
}

// One row of measures with the marks expected for them, in the same order. Lightness is signed,
// since a group's lower and upper limits need not mirror each other: watercolour passes at 7.5 but
// is marked at -0.5.
struct BoundsCase {
  MediumGroup group;
  double lightness, chroma, flecks, darkMean, correlation;
  bool lightnessMarked, chromaMarked, flecksMarked, darksMarked, correlationMarked;
};

// Each row sits just inside or just outside one of the group's bounds.
const BoundsCase kBoundsCases[] = {
    {MediumGroup::kColour, 3.9, 1.2, 0.029, 29.0, 0.1, false, false, false, false, false},
    {MediumGroup::kColour, -4.5, 0.7, 0.04, 30.0, 0.1, true, true, true, true, false},
    {MediumGroup::kWatercolour, 7.5, 1.0, 0.0, 10.0, 0.1, false, false, false, false, false},
    {MediumGroup::kWatercolour, -0.5, 1.0, 0.0, 10.0, 0.1, true, false, false, false, false},
    {MediumGroup::kColourPencil, -9.0, 0.76, 0.05, 39.0, 0.1, false, false, false, false, false},
    {MediumGroup::kColourPencil, 8.5, 0.7, 0.07, 45.0, 0.1, true, true, true, true, false},
    {MediumGroup::kDrawing, 30.0, 0.0, 0.5, 49.0, 0.86, false, false, false, false, false},
    {MediumGroup::kDrawing, 30.0, 0.0, 0.5, 55.0, 0.80, false, false, false, true, true},
    {MediumGroup::kDrawing, NAN, NAN, NAN, NAN, NAN, false, false, false, false, false},
};

// The drawing rows show that a group may leave measures unbounded: lightness 30, chroma 0 and
// flecks 0.5 pass there, while a correlation of 0.80 is marked. The colour groups accept 0.1. The
// last row requires that NaN is not marked.
TEST(MeasureBoundsTest, MarksWhatLiesOutsideTheGroupsBounds) {
  for (const BoundsCase& c : kBoundsCases) {
    RenderMeasures m;
    m.lightnessDifference = c.lightness;
    m.chromaRatio = c.chroma;
    m.fleckShare = c.flecks;
    m.darkMeanLightness = c.darkMean;
    m.tonalCorrelation = c.correlation;
    // The same value serves every group, and none may mark it.
    m.rmseToPhoto = 0.2;
    const Marks marks = OutsideBounds(m, BoundsOf(c.group));
    const std::string where = std::string(BoundsOf(c.group).name) + " dL " + std::to_string(c.lightness);
    EXPECT_EQ(marks.lightness, c.lightnessMarked) << where;
    EXPECT_EQ(marks.chroma, c.chromaMarked) << where;
    EXPECT_EQ(marks.flecks, c.flecksMarked) << where;
    EXPECT_EQ(marks.darks, c.darksMarked) << where;
    EXPECT_EQ(marks.correlation, c.correlationMarked) << where;
    EXPECT_FALSE(marks.rmseToPhoto) << where;
  }
}

}  // namespace
}  // namespace looksheet
