/*
 * Checks small helpers for pixels, 2-D points and stroke settings against worked inputs and
 * outputs. The tests feed their cases through one helper at a time and compare exactly where the
 * result is clamped or truncated, and within a tolerance where square roots or trigonometry round.
 * Several helpers change their argument in place, so the loops set up a fresh input for each case.
 * Ordinary values are mixed with NaN, infinity, missing keys and unequal channel layouts to pin
 * the behaviour at the edges.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "paint/toolkit/media_helpers.h"
#include "paint/toolkit/pixel_values.h"
#include "paint/toolkit/stroke_settings.h"
#include "params/four_char_code.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

TEST(MediaHelpersTest, Clamp01HoldsTheUnitRange) {
  const struct { float in, out; } cases[] = {
      {-2.0f, 0.0f}, {0.0f, 0.0f}, {0.25f, 0.25f}, {1.0f, 1.0f}, {7.0f, 1.0f}, {kNaN, 0.0f},
      {float(kInf), 1.0f}, {-float(kInf), 0.0f},
  };
  // NaN has to come out as exactly 0. Exact equality also catches a NaN that passes through, since
  // NaN equals nothing.
  for (const auto& c : cases) EXPECT_EQ(Clamp01(c.in), c.out) << c.in;
}

// A length that is zero, infinite or NaN yields (1, 0) rather than a quotient. (3, 4) has length 5
// and becomes (0.6, 0.8).
TEST(MediaHelpersTest, NormalizeGivesAUnitVectorOrTheXAxis) {
  const struct { PointD in, out; } cases[] = {
      {{3, 4}, {0.6, 0.8}},     {{0, -2}, {0, -1}},        {{0, 0}, {1, 0}},
      {{1e-11, 0}, {1, 0}},     {{double(kNaN), 1}, {1, 0}}, {{kInf, 0}, {1, 0}},
      {{1e300, 1e300}, {1, 0}},  // the length overflows
  };
  for (const auto& c : cases) {
    PointD p = c.in;
    Normalize(p);
    EXPECT_NEAR(p.x, c.out.x, 1e-12) << c.in.x << "," << c.in.y;
    EXPECT_NEAR(p.y, c.out.y, 1e-12) << c.in.x << "," << c.in.y;
  }
}

TEST(MediaHelpersTest, FromPolar) {
  const struct { double length, angle, x, y; } cases[] = {
      {2, 0, 2, 0}, {1, M_PI / 2, 0, 1}, {3, M_PI, -3, 0}, {0, 1.0, 0, 0},
  };
  for (const auto& c : cases) {
    const PointD p = PointDFromPolar(c.length, c.angle);
    EXPECT_NEAR(p.x, c.x, 1e-12);
    EXPECT_NEAR(p.y, c.y, 1e-12);
  }
}

// Products are cut, not rounded: 255 * 0.5 = 127.5 is stored as 127, and 1 * 0.5 as 0. Results
// beyond the sample type stop at its ends, so a negative factor gives 0 and infinity gives 255;
// NaN gives 0.
TEST(MediaHelpersTest, ScaleTruncatesColourAndKeepsAlpha) {
  Pixel<unsigned char> p(PixelFormat::RGBA());
  const struct { double factor; unsigned char r, g, b; } cases[] = {
      {0.5, 127, 64, 0}, {1.0, 255, 128, 1}, {0.0, 0, 0, 0}, {2.0, 255, 255, 2},
      {-1.0, 0, 0, 0},   {double(kNaN), 0, 0, 0}, {kInf, 255, 255, 255},
  };
  for (const auto& c : cases) {
    p[0] = 255, p[1] = 128, p[2] = 1, p[3] = 200;
    ScalePixel(p, c.factor);
    EXPECT_EQ(p[0], c.r) << c.factor;
    EXPECT_EQ(p[1], c.g) << c.factor;
    EXPECT_EQ(p[2], c.b) << c.factor;
    EXPECT_EQ(p[3], 200) << c.factor;
  }
  // Alpha first: the colour samples follow it.
  Pixel<unsigned short> q(PixelFormat(kColorModelRGB, 3, true, 1, 0));
  // 40001 * 0.5 = 20000.5 becomes 20000, while the 9000 in front is alpha and stays.
  q[0] = 9000, q[1] = 65535, q[2] = 3, q[3] = 40001;
  ScalePixel(q, 0.5);
  EXPECT_EQ(q[0], 9000);
  EXPECT_EQ(q[1], 32767);
  EXPECT_EQ(q[2], 1);
  EXPECT_EQ(q[3], 20000);
  // This scales what the first call left: 32767 * 3 = 98301 is past the type's limit of 65535.
  ScalePixel(q, 3.0);
  EXPECT_EQ(q[1], 65535);
}

TEST(MediaHelpersTest, CopyColorLeavesAlpha) {
  Pixel<float> from(PixelFormat::RGBA()), to(PixelFormat::RGBA());
  from[0] = 0.1f, from[1] = 0.2f, from[2] = 0.3f, from[3] = 0.4f;
  to[3] = 0.9f;
  CopyPixelColor(to, from);
  EXPECT_EQ(to[0], 0.1f);
  EXPECT_EQ(to[1], 0.2f);
  EXPECT_EQ(to[2], 0.3f);
  EXPECT_EQ(to[3], 0.9f);
  // Fewer channels on one side: only the shared ones are copied.
  Pixel<float> grey(PixelFormat(kColorModelGray, 1, false, 1, 1));
  grey[0] = 0.7f;
  CopyPixelColor(to, grey);
  // Channel 1 still holds 0.2 from the first copy, because the grey pixel has a single colour
  // channel.
  EXPECT_EQ(to[0], 0.7f);
  EXPECT_EQ(to[1], 0.2f);
  EXPECT_EQ(to[3], 0.9f);
}

TEST(MediaHelpersTest, FillWritesAlphaOnlyWhenBothHaveIt) {
  const struct { bool imageAlpha, valueAlpha; unsigned char alphaAfter; } cases[] = {
      {true, true, 77}, {true, false, 5}, {false, true, 0}, {false, false, 0},
  };
  for (const auto& c : cases) {
    Image<unsigned char> image(PixelFormat(kColorModelRGB, 3, c.imageAlpha, 1, 1), Rect(2, 3, 6, 5));
    Pixel<unsigned char> old(PixelFormat(kColorModelRGB, 3, true, 1, 1));
    // The old alpha of 5 shows whether the fill touched it: a value without alpha leaves 5, one
    // with alpha writes 77.
    old[0] = old[1] = old[2] = 1, old[3] = 5;
    image.FillRect(old, image.GetRect());
    Pixel<unsigned char> value(PixelFormat(kColorModelRGB, 3, c.valueAlpha, 1, 1));
    value[0] = 10, value[1] = 20, value[2] = 30, value[3] = 77;
    FillImage(image, value);
    for (int y = 3; y < 5; ++y)
      for (int x = 2; x < 6; ++x) {
        const unsigned char* d = image.PixelAddress(x, y);
        EXPECT_EQ(d[0], 10);
        EXPECT_EQ(d[2], 30);
        // An image without alpha has no fourth sample to compare.
        if (c.imageAlpha) {
          EXPECT_EQ(d[3], c.alphaAfter);
        }
      }
  }
  Image<unsigned char> empty(PixelFormat::RGB(), Rect(0, 0, 0, 0));
  FillImage(empty, Pixel<unsigned char>(PixelFormat::RGB()));  // nothing to write
}

// For the cool hue 0.531 * 6 = 3.186, so green is 1 - 0.25 * 0.186 = 0.9535. For the warm hue
// 0.097 * 6 = 0.582, so green is 1 - 0.25 * 0.418 = 0.8955.
TEST(MediaHelpersTest, ColorAdjusterReferenceColours) {
  Image<unsigned char> image(PixelFormat::RGB(), Rect(0, 0, 2, 2));
  ColorAdjuster<unsigned char> adjuster(image);
  EXPECT_EQ(adjuster.image, &image);
  const struct { const Pixel<double>& p; double r, g, b; } cases[] = {
      // hue 0.531: sector 3, f = 0.186; hue 0.097: sector 0, f = 0.582
      {adjuster.cool, 0.75, 1.0 - 0.25 * (0.531 * 6 - 3), 1.0},
      {adjuster.warm, 1.0, 1.0 - 0.25 * (1.0 - 0.097 * 6), 0.75},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.p.format.colorChannels, 3);
    EXPECT_FALSE(c.p.format.hasAlpha);
    EXPECT_NEAR(c.p[0], c.r, 1e-12);
    EXPECT_NEAR(c.p[1], c.g, 1e-12);
    EXPECT_NEAR(c.p[2], c.b, 1e-12);
  }
}

// Stored percentages come back as fractions, 40 as 0.4. Numeric text converts too, while text that
// is no number and a missing key both read as 0.
TEST(MediaHelpersTest, StrokeSettingsGetters) {
  StrokeSettings s;
  s.parameters.insert(Code::PTet, 40);
  s.parameters.insert(Code::PTco, QString("75"));
  s.parameters.insert(Code::CObb, -20);
  s.parameters.insert(Code::COcb, 1e30);  // clamps, no undefined cast
  s.parameters.insert(Code::PSau, 1);
  s.parameters.insert(Code::PSbc, 100);
  s.parameters.insert(Code::PSgc, QString("x"));
  const struct { const char* name; float got, want; } cases[] = {
      {"photorealism", s.Photorealism(), 0.4f},
      {"coverage", s.Coverage(), 0.75f},
      {"brightness", s.Brightness(), -0.2f},
      {"contrast", s.Contrast(), float(std::numeric_limits<int>::max()) * 0.01f},
      {"blue", s.BlueChannelStrength(), 1.0f},
      {"green", s.GreenChannelStrength(), 0.0f},
      {"red (missing)", s.RedChannelStrength(), 0.0f},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(c.got, c.want) << c.name;
  EXPECT_TRUE(s.AutomaticColorConversion());
  EXPECT_FALSE(StrokeSettings().AutomaticColorConversion());
}

// The stored angle a maps to cosine and sine of (90 - a) degrees: 90 gives (1, 0), 180 is
// evaluated at -90 and -270 at 360.
TEST(MediaHelpersTest, StrokeDirection) {
  const double r = 0.017453292;
  const struct { QVariant value; double x, y, tolerance; } cases[] = {
      {90, 1, 0, 1e-12},
      {0, 0, 1, 5e-8},  // the short radian factor leaves cos about 4.7e-8
      {QVariant(), 0, 1, 5e-8},
      {45, std::cos(45 * r), std::sin(45 * r), 1e-12},
      {180, std::cos(-90 * r), std::sin(-90 * r), 1e-12},
      {-270, std::cos(360 * r), std::sin(360 * r), 1e-12},
  };
  for (const auto& c : cases) {
    StrokeSettings s;
    // An invalid value leaves the key out, which must act like an angle of 0.
    if (c.value.isValid()) s.parameters.insert(Code::PIsd, c.value);
    const PointD d = s.StrokeDirection();
    EXPECT_NEAR(d.x, c.x, c.tolerance) << c.value.toString().toStdString();
    EXPECT_NEAR(d.y, c.y, c.tolerance) << c.value.toString().toStdString();
  }
}

}  // namespace
