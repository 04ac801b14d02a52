#include "lab_image.h"

#include <gtest/gtest.h>

#include <cmath>

namespace looksheet {
namespace {

struct KnownColour {
  uint8_t r, g, b;
  double l, a, bb;  // CIELAB, D65 (standard sRGB tables)
};

// The reference values of the sRGB primaries, white, black and mid grey.
const KnownColour kKnown[] = {
    {255, 255, 255, 100.0, 0.0, 0.0},
    {0, 0, 0, 0.0, 0.0, 0.0},
    {0, 0, 255, 32.30, 79.19, -107.86},
    {255, 0, 0, 53.24, 80.09, 67.20},
    {0, 255, 0, 87.73, -86.18, 83.18},
    {128, 128, 128, 53.59, 0.0, 0.0},
    {1, 39, 114, 18.68, 21.10, -46.26},  // navy: dark, though its blue sample is high
};

TEST(LabImageTest, KnownSrgbColoursHaveTheirCielabValues) {
  for (const KnownColour& c : kKnown) {
    const LabColor lab = SrgbToLab(c.r, c.g, c.b);
    EXPECT_NEAR(lab.l, c.l, 0.05) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    EXPECT_NEAR(lab.a, c.a, 0.1) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    EXPECT_NEAR(lab.b, c.bb, 0.1) << int(c.r) << "," << int(c.g) << "," << int(c.b);
  }
}

TEST(LabImageTest, PlanesHoldEachPixelsColourAndChroma) {
  RgbPicture picture{2, 1, {255, 0, 0, 128, 128, 128}};
  const LabImage lab = ToLab(picture);
  ASSERT_EQ(lab.l.size(), 2u);
  EXPECT_NEAR(lab.l[0], 53.24, 0.05);
  EXPECT_NEAR(lab.Chroma(0), std::hypot(80.09, 67.20), 0.1);
  EXPECT_NEAR(lab.Chroma(1), 0.0, 0.01);
}

TEST(LabImageTest, BlurKeepsAFlatPlaneAndSpreadsAnImpulseBySigma) {
  const int w = 101, h = 101;
  const std::vector<float> flat(size_t(w * h), 42.0f);
  for (float v : BlurPlane(flat, w, h, 6.0)) ASSERT_NEAR(v, 42.0f, 1e-3);

  std::vector<float> impulse(size_t(w * h), 0.0f);
  impulse[size_t(50 * w + 50)] = 1.0f;
  const std::vector<float> blurred = BlurPlane(impulse, w, h, 6.0);
  double total = 0.0, variance = 0.0;
  for (int x = 0; x < w; ++x) {
    const double v = blurred[size_t(50 * w + x)];
    total += v;
    variance += v * (x - 50) * (x - 50);
  }
  // The row through the centre, as a distribution along x.
  EXPECT_NEAR(std::sqrt(variance / total), 6.0, 0.6);
  EXPECT_EQ(BlurPlane(impulse, w, h, 0.2), impulse);
}

}  // namespace
}  // namespace looksheet
