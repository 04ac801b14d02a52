#include "image/color_conversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

struct Triple {
  double v[3];
};

void ExpectNear(const double (&actual)[3], const Triple& expected, double tolerance) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected.v[i], tolerance) << "component " << i;
}

TEST(ColorConversionTest, HsvToRgb) {
  struct Case {
    Triple hsv, rgb;
  };
  const Case cases[] = {
      {{1, 1, 1}, {1, 0, 0}},  // hue 1 is hue 0
      {{0, 1, 1}, {1, 0, 0}},
      {{0.5, 1, 1}, {0, 1, 1}},
      {{1.0 / 3, 1, 1}, {0, 1, 0}},
      {{2.0 / 3, 0.5, 0.8}, {0.4, 0.4, 0.8}},
      {{0.75, 1, 0.5}, {0.25, 0, 0.5}},
      {{0.3, 0, 0.7}, {0.7, 0.7, 0.7}},
      {{-0.1, 1, 1}, {1, -0.6, 0}},  // just below 0: sector 0 with a negative fraction
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "h " << c.hsv.v[0] << " s " << c.hsv.v[1] << " v " << c.hsv.v[2]);
    double rgb[3] = {-9, -9, -9};
    HsvToRgb(c.hsv.v, rgb);
    ExpectNear(rgb, c.rgb, 1e-12);
  }
}

TEST(ColorConversionTest, HsvToRgbOutOfRangeHueWritesNothing) {
  for (double hue : {1.5, 1.0000001, -1.0 / 6, -0.5, std::nan("")}) {
    const double hsv[3] = {hue, 1, 1};
    double rgb[3] = {0.1, 0.2, 0.3};
    HsvToRgb(hsv, rgb);
    ExpectNear(rgb, {{0.1, 0.2, 0.3}}, 0.0);
  }
}

TEST(ColorConversionTest, RgbToHsv) {
  struct Case {
    Triple rgb, hsv;
  };
  const Case cases[] = {
      {{0.5, 0.5, 0.5}, {0, 0, 0.5}},
      {{0, 0, 0}, {0, 0, 0}},
      {{0, 0, 1}, {2.0 / 3, 1, 1}},
      {{1, 0, 0.5}, {11.0 / 12, 1, 1}},  // negative hue wrapped
      {{0.2, 0.8, 0.4}, {(0.4 - 0.2) / 0.6 / 6 + 2.0 / 6, 0.75, 0.8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rgb.v[0] << "," << c.rgb.v[1] << "," << c.rgb.v[2]);
    double hsv[3];
    RgbToHsv(c.rgb.v, hsv);
    ExpectNear(hsv, c.hsv, 1e-12);
  }
}

TEST(ColorConversionTest, RgbToLab) {
  struct Case {
    Triple rgb, lab;
  };
  // The reference white is X = Y = Z = 1, so RGB white is not neutral.
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}},
      {{1, 1, 1}, {100, -6.04, 12.41}},
      {{1, 0, 0}, {54.29, 76.18, 73.07}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rgb.v[0] << "," << c.rgb.v[1] << "," << c.rgb.v[2]);
    double lab[3];
    RgbToLab(c.rgb.v, lab);
    ExpectNear(lab, c.lab, 0.01);
    float rgbF[3] = {float(c.rgb.v[0]), float(c.rgb.v[1]), float(c.rgb.v[2])}, labF[3];
    RgbToLabF(rgbF, labF);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(labF[i], c.lab.v[i], 0.01);
  }
}

TEST(ColorConversionTest, LabNeutralWhiteIsSlightlyGreenish) {
  const double lab[3] = {100, 0, 0};
  double rgb[3];
  LabToRgb(lab, rgb);
  ExpectNear(rgb, {{1, 0.987, 1}}, 1e-3);
}

TEST(ColorConversionTest, LinearisationIsContinuousAtItsKnee) {
  // For grey, Y is the linear value (the Y row sums to 1), and below the
  // Lab knee L = 903.3 Y, so L shows the linearisation on both sides.
  const double knee = 0.04045;
  for (double c : {knee, std::nextafter(knee, 1.0)}) {
    const double grey[3] = {c, c, c};
    double lab[3];
    RgbToLab(grey, lab);
    EXPECT_NEAR(lab[0] / 903.3, 0.0031308, 1e-7) << c;
  }
}

TEST(ColorConversionTest, LabRoundTripOverTheGamut) {
  double worst = 0, worstF = 0;
  for (int r = 0; r <= 20; ++r)
    for (int g = 0; g <= 20; ++g)
      for (int b = 0; b <= 20; ++b) {
        const double rgb[3] = {r / 20.0, g / 20.0, b / 20.0};
        double lab[3], back[3];
        RgbToLab(rgb, lab);
        LabToRgb(lab, back);
        const float rgbF[3] = {float(rgb[0]), float(rgb[1]), float(rgb[2])};
        float labF[3], backF[3];
        RgbToLabF(rgbF, labF);
        LabToRgbF(labF, backF);
        for (int i = 0; i < 3; ++i) {
          worst = std::max(worst, std::abs(back[i] - rgb[i]));
          worstF = std::max(worstF, double(std::abs(backF[i] - rgbF[i])));
        }
      }
  EXPECT_LT(worst, 2e-6);
  EXPECT_LT(worstF, 2e-5);
}

// The split form must give RgbToLabF's bits, or a segmenter that tabulates
// the first half would paint other colours: every 16-bit sample (over-range
// ones too) in each channel, beside two others that sweep the range.
TEST(ColorConversionTest, LinearHalvesGiveRgbToLabFExactly) {
  int differing = 0;
  for (int64_t v = 0; v < 65536; ++v) {
    const int64_t samples[3] = {v, (v * 7919 + 12345) % 65536, (v * 104729 + 777) % 32769};
    for (int rotation = 0; rotation < 3; ++rotation) {
      float rgb[3], linear[3];
      for (int i = 0; i < 3; ++i) {
        rgb[i] = float(samples[(i + rotation) % 3]) * (1.0f / 32768.0f);
        linear[i] = LineariseF(rgb[i]);
      }
      float whole[3], split[3];
      RgbToLabF(rgb, whole);
      LinearRgbToLabF(linear, split);
      for (int i = 0; i < 3; ++i) differing += whole[i] == split[i] ? 0 : 1;
    }
  }
  EXPECT_EQ(differing, 0);
}

TEST(ColorConversionTest, CmykToRgb) {
  struct Case {
    double cmyk[4];
    Triple rgb;
  };
  const Case cases[] = {
      {{0, 0, 0, 0}, {1, 1, 1}},
      {{0.3, 0.5, 0.9, 1}, {0, 0, 0}},
      {{0, 0, 0, 1}, {0, 0, 0}},
      {{0.25, 0.5, 1, 0}, {0.75, 0.5, 0}},
      {{0.5, 0, 1, 0.5}, {0.25, 0.5, 0}},  // ink scaled by 1 - k, then k added
      {{1.5, -0.5, 0, 0}, {0, 1, 1}},      // clamped
  };
  for (const Case& c : cases) {
    double rgb[3];
    CmykToRgb(c.cmyk, rgb);
    ExpectNear(rgb, c.rgb, 1e-12);
  }
}

}  // namespace
