/*
 * Checks three functions that vary a pixel's colour at random: JitterColor, JitterColorInFamily
 * and JitterDotColor. They share one signature, so tests loop over kAll for the rules they have in
 * common: three draws for an RGB pixel, none for the other models tried, alpha and format kept,
 * valid colours at extreme strengths. Other tests cover how they differ in hue, saturation and the
 * handling of greys. Draws are counted by comparing a generator's state with that of a twin seeded
 * alike.
 */
#include "paint/toolkit/color_variation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "image/color_conversion.h"

namespace {

using Jitter = void (*)(Pixel<unsigned char>&, float, RandomGenerator&);
const Jitter kAll[] = {JitterColor, JitterColorInFamily, JitterDotColor};

// Channels are stored as given, without premultiplying. For a premultiplied format the caller
// passes colours already scaled by alpha.
Pixel<unsigned char> MakePixel(const PixelFormat& f, int r, int g, int b, int a = 255) {
  Pixel<unsigned char> p(f);
  const int first = f.FirstColorIndex();
  p[first] = (unsigned char)r;
  p[first + 1] = (unsigned char)g;
  p[first + 2] = (unsigned char)b;
  if (f.hasAlpha) *p.Alpha() = (unsigned char)a;
  return p;
}

// The state after n draws of a generator seeded alike.
int StateAfter(int seed, int n) {
  // Counting draws this way assumes that NextDouble advances the state alike for any range, since
  // the jitters draw from ranges other than this one.
  RandomGenerator rng(seed);
  for (int i = 0; i < n; ++i) rng.NextDouble(1.0);
  return rng.State();
}

TEST(ColorVariationTest, OtherColorModelsAreUntouchedAndDrawNothing) {
  for (int model : {kColorModelHSB, kColorModelCMYK, kColorModelLab, kColorModelGray}) {
    for (Jitter jitter : kAll) {
      Pixel<unsigned char> p = MakePixel(PixelFormat(model, 3, true, 1, 1), 10, 20, 30, 40);
      RandomGenerator rng(11);
      jitter(p, 1.0f, rng);
      EXPECT_EQ(rng.State(), StateAfter(11, 0)) << model;
      // JitterDraws has to match what the jitter really consumes, so a change to one needs the
      // same change to the other.
      EXPECT_EQ(JitterDraws(p.format), 0) << model;
      EXPECT_EQ(p[0], 10);
      EXPECT_EQ(p[2], 30);
      EXPECT_EQ(p[3], 40);
    }
  }
}

TEST(ColorVariationTest, ThreeDrawsWhateverTheStrength) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (Jitter jitter : kAll) {
    // Strength 0 and NaN invite a shortcut, but a jitter that returned early would take fewer
    // numbers and shift the later draws from the same generator.
    for (float strength : {0.0f, 0.3f, 1.0f, 25.0f, -2.0f, nan, inf}) {
      Pixel<unsigned char> p = MakePixel(PixelFormat::RGB(), 90, 140, 200);
      RandomGenerator rng(5);
      jitter(p, strength, rng);
      EXPECT_EQ(rng.State(), StateAfter(5, 3)) << strength;
      EXPECT_EQ(JitterDraws(p.format), 3);
    }
  }
}

TEST(ColorVariationTest, StrengthZeroRoundTripsGreysExactly) {
  for (Jitter jitter : kAll) {
    for (int grey : {0, 1, 77, 128, 254, 255}) {
      Pixel<unsigned char> p = MakePixel(PixelFormat::RGB(), grey, grey, grey);
      RandomGenerator rng(3);
      jitter(p, 0.0f, rng);
      if (jitter != JitterDotColor) {
        EXPECT_EQ(p[0], grey);
        EXPECT_EQ(p[1], grey);
        EXPECT_EQ(p[2], grey);
      } else {
        // The Lab round trip may truncate a hair below the integer.
        EXPECT_NEAR(p[0], grey, 1);
      }
    }
  }
}

TEST(ColorVariationTest, GreysStayGreyUnderJitterColor) {
  for (int seed = 1; seed < 40; ++seed) {
    Pixel<unsigned char> p = MakePixel(PixelFormat::RGB(), 120, 120, 120);
    RandomGenerator rng(seed);
    // Adding saturation to a grey would tint it with an arbitrary hue, so greys have to be kept
    // out of that step. Value may move by 0.2 of full scale, 51 levels, plus one for rounding: 120
    // stays within 68..172.
    JitterColor(p, 1.0f, rng);
    EXPECT_EQ(p[0], p[1]);
    EXPECT_EQ(p[1], p[2]);
    EXPECT_NEAR(p[0], 120, 0.2 * 255 + 1);
  }
}

TEST(ColorVariationTest, GreysStayGreyUnderJitterDotColor) {
  // A grey dot varies only in lightness; a coloured one still shifts in hue.
  int colouredShifts = 0;
  for (int seed = 1; seed < 40; ++seed) {
    Pixel<unsigned char> grey = MakePixel(PixelFormat::RGB(), 120, 120, 120);
    RandomGenerator rng(seed);
    JitterDotColor(grey, 1.0f, rng);
    EXPECT_NEAR(grey[0], grey[1], 1) << seed;
    EXPECT_NEAR(grey[1], grey[2], 1) << seed;

    Pixel<unsigned char> orange = MakePixel(PixelFormat::RGB(), 200, 120, 60);
    // The same seed gives the orange pixel the draws the grey one had, so the grey can't have
    // stayed grey just because its draws were small.
    RandomGenerator same(seed);
    JitterDotColor(orange, 0.25f, same);
    // The source's channel gaps are 200 - 120 = 80 and 120 - 60 = 60. A gap more than 6 away from
    // these counts as a shift in colour.
    if (std::abs((orange[0] - orange[1]) - 80) > 6 || std::abs((orange[1] - orange[2]) - 60) > 6) ++colouredShifts;
  }
  EXPECT_GT(colouredShifts, 20);
}

double HueOf(const Pixel<unsigned char>& p) {
  const double rgb[3] = {p[0] / 255.0, p[1] / 255.0, p[2] / 255.0};
  double hsv[3];
  RgbToHsv(rgb, hsv);
  return hsv[0];
}

TEST(ColorVariationTest, HueWrapsAroundTheCircle) {
  // Hues near 0.98 and 0.02; the offset is the first draw in (-0.15, 0.15).
  const struct { int r, g, b; bool up; } cases[] = {{255, 0, 31, true}, {255, 31, 0, false}};
  for (const auto& c : cases) {
    int checked = 0;
    for (int seed = 1; seed < 400 && checked < 5; ++seed) {
      // The probe reads ahead: it draws what JitterColor will draw first from the same seed, so
      // the expected hue can be computed exactly.
      RandomGenerator probe(seed);
      const double d = probe.NextDouble(-0.15, 0.15);
      // The hues lie about 0.02 from the seam, so an offset of at least 0.06 surely crosses it and
      // lands clear of it. With d = 0.10 the first case goes from 0.98 to 1.08 and must come out
      // as 0.08.
      if (c.up ? d < 0.06 : d > -0.06) continue;
      Pixel<unsigned char> p = MakePixel(PixelFormat::RGB(), c.r, c.g, c.b);
      const double before = HueOf(p);
      RandomGenerator rng(seed);
      JitterColor(p, 1.0f, rng);
      const double expected = c.up ? before + d - 1.0 : before + d + 1.0;
      EXPECT_NEAR(HueOf(p), expected, 0.01) << seed;
      ++checked;
    }
    // Without this check the test would pass if no seed had qualified.
    EXPECT_EQ(checked, 5);
  }
}

double SaturationOf(const Pixel<unsigned char>& p) {
  const double rgb[3] = {p[0] / 255.0, p[1] / 255.0, p[2] / 255.0};
  double hsv[3];
  RgbToHsv(rgb, hsv);
  return hsv[1];
}

// Oil's strength for a colour variation of 72: olive hair and a fair skin
// vary in warmth and value: the hue within 0.03 of the circle and the
// saturation scaled, never turned lime or yellow. JitterColor, which
// adds saturation outright, leaves the family on some seeds.
TEST(ColorVariationTest, InFamilyKeepsHueAndChromaNearTheColour) {
  const struct { int r, g, b; } cases[] = {{110, 90, 50}, {200, 150, 125}, {90, 65, 50}};
  const float strength = 0.75f * 0.72f;
  for (const auto& c : cases) {
    const Pixel<unsigned char> source = MakePixel(PixelFormat::RGB(), c.r, c.g, c.b);
    int sharedLeaves = 0;
    for (int seed = 1; seed <= 200; ++seed) {
      Pixel<unsigned char> family = source, shared = source;
      RandomGenerator a(seed), b(seed);
      JitterColorInFamily(family, strength, a);
      JitterColor(shared, strength, b);
      EXPECT_NEAR(HueOf(family), HueOf(source), 0.03) << c.r << " " << seed;
      // The three sources have saturations of about 0.55, 0.38 and 0.44, so the divisor isn't near
      // 0.
      const double ratio = SaturationOf(family) / SaturationOf(source);
      EXPECT_GT(ratio, 0.68) << c.r << " " << seed;
      EXPECT_LT(ratio, 1.32) << c.r << " " << seed;
      const double sharedRatio = SaturationOf(shared) / SaturationOf(source);
      // For the skin colour, 0.375 x 1.32 = 0.495, so adding 0.12 outright already leaves the
      // family. A hue that wraps below 0 also counts, rightly, since it has moved by more than
      // 0.05.
      if (std::abs(HueOf(shared) - HueOf(source)) > 0.03 || sharedRatio > 1.32) ++sharedLeaves;
    }
    EXPECT_GT(sharedLeaves, 20) << c.r;
  }
}

TEST(ColorVariationTest, PremultipliedPixelsLeavePremultiplied) {
  const PixelFormat last(kColorModelRGB, 3, true, 0, 1);
  const PixelFormat first(kColorModelRGB, 3, true, 0, 0);
  const PixelFormat straight(kColorModelRGB, 3, true, 1, 1);
  // The rows with alpha 0 hold colour that no alpha supports: dividing by alpha is impossible
  // there, and the colours must come out as 0. The straight row may keep colours above its alpha
  // of 7.
  const struct { PixelFormat f; int r, g, b, a; } cases[] = {
      {last, 60, 30, 10, 128}, {first, 60, 30, 10, 128}, {last, 9, 5, 3, 0},
      {first, 9, 5, 3, 0},     {straight, 200, 100, 50, 7},
  };
  for (Jitter jitter : kAll) {
    for (const auto& c : cases) {
      Pixel<unsigned char> p = MakePixel(c.f, c.r, c.g, c.b, c.a);
      RandomGenerator rng(21);
      jitter(p, 0.5f, rng);
      EXPECT_EQ(*p.Alpha(), c.a);
      EXPECT_EQ(p.format.straightAlpha, c.f.straightAlpha);
      const int firstColor = c.f.FirstColorIndex();
      for (int i = firstColor; i < firstColor + 3; ++i) {
        // Jittering needs the straight colour, 60 x 255 / 128 = 119.5 for the first row, and the
        // result has to be scaled back. Even a full 255 then ends at 128, the alpha.
        if (c.f.straightAlpha == 0) {
          EXPECT_LE(p[i], c.a) << i;  // premultiplied: colour <= alpha
        }
      }
    }
  }
}

TEST(ColorVariationTest, SameSeedSameColoursAndLargeStrengthsClamp) {
  for (Jitter jitter : kAll) {
    for (float strength : {0.2f, 1.0f, 8.0f}) {
      Pixel<unsigned char> a = MakePixel(PixelFormat::RGBA(), 250, 10, 128);
      Pixel<unsigned char> b = a;
      RandomGenerator ra(99), rb(99);
      // Each round starts from the previous result, so a difference between the two runs would
      // carry on and an invalid colour would be fed back in.
      for (int i = 0; i < 20; ++i) {
        jitter(a, strength, ra);
        jitter(b, strength, rb);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(a[k], b[k]);
      }
      EXPECT_EQ(a[3], 255);
    }
  }
}

TEST(ColorVariationTest, NonFiniteStrengthsGiveValidColours) {
  for (Jitter jitter : kAll) {
    for (float strength : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
      // Premultiplied with alpha 128, so the bound below is tighter than the 255 the type itself
      // allows.
      Pixel<unsigned char> p = MakePixel(PixelFormat(kColorModelRGB, 3, true, 0, 1), 60, 30, 10, 128);
      RandomGenerator rng(4);
      jitter(p, strength, rng);
      EXPECT_EQ(p[3], 128);
      for (int i = 0; i < 3; ++i) EXPECT_LE(p[i], 128);
    }
  }
}

}  // namespace
