/*
 * Checks the lighting of a relief, from clamped settings through the derived light source to the
 * shading of single pixels. LightingSettings feeds a LightSource, which ShadeReliefPixel and
 * HighlightReliefPixel then apply to a pixel in place. Both functions also write the strength they
 * used into the alpha of the layer pixels passed to them, and the tests read it back from there.
 * Color, ExpectColor and Light build the inputs and compare the results for formats with alpha
 * first, last or absent.
 */
#include "paint/toolkit/relief_lighting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
// Alpha is component 0 here and the colour starts at 1, so code that assumes colour at index 0
// fails with this format.
const PixelFormat kAlphaFirst(kColorModelRGB, 3, true, 1, 0);

// The alpha argument is dropped for formats that have none, so callers may leave it at its
// default.
Pixel<float> Color(const PixelFormat& f, float r, float g, float b, float a = 1.0f) {
  Pixel<float> p(f);
  const int first = f.FirstColorIndex();
  p[first] = r, p[first + 1] = g, p[first + 2] = b;
  if (f.hasAlpha) *p.Alpha() = a;
  return p;
}

// Compares within 1e-5. For a format without alpha the argument a is not looked at, and callers
// pass 0 as a filler.
void ExpectColor(const Pixel<float>& p, float r, float g, float b, float a, const char* label) {
  const int first = p.format.FirstColorIndex();
  EXPECT_NEAR(p[first], r, 1e-5f) << label;
  EXPECT_NEAR(p[first + 1], g, 1e-5f) << label;
  EXPECT_NEAR(p[first + 2], b, 1e-5f) << label;
  if (p.format.hasAlpha) {
    EXPECT_NEAR(*p.Alpha(), a, 1e-5f) << label;
  }
}

// Brightness and highlight size go through the setters and are clamped, while direction and
// inclination are stored as given, in degrees.
LightSource Light(float direction, float inclination, float brightness, float highlightSize) {
  LightingSettings s;
  s.SetBrightness(brightness);
  s.SetHighlightSize(highlightSize);
  s.direction = direction;
  s.inclination = inclination;
  return LightSource(s, PixelFormat::RGBA());
}

TEST(ReliefLightingTest, SettingsStartAtZeroAndTheSettersClamp) {
  LightingSettings s;
  EXPECT_EQ(s.brightness, 0.0f);
  EXPECT_EQ(s.highlightSize, 0.0f);
  EXPECT_EQ(s.direction, 0.0f);
  EXPECT_EQ(s.inclination, 0.0f);
  EXPECT_EQ(s.lightColor.format.colorModel, kColorModelRGB);
  EXPECT_EQ(s.lightColor.format.totalChannels, 3);
  EXPECT_FALSE(s.lightColor.format.hasAlpha);
  ExpectColor(s.lightColor, 0, 0, 0, 0, "black");

  // NaN must end as 0, which a plain min and max pair does not promise, since comparisons with NaN
  // are false. The setters also return the value they stored.
  const struct { float in, stored; } cases[] = {
      {-5, 0}, {250, 100}, {0, 0}, {100, 100}, {37.5f, 37.5f}, {kNaN, 0}, {-kInf, 0}, {kInf, 100},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(s.SetBrightness(c.in), c.stored) << c.in;
    EXPECT_EQ(s.brightness, c.stored) << c.in;
    EXPECT_EQ(s.SetHighlightSize(c.in), c.stored) << c.in;
    EXPECT_EQ(s.highlightSize, c.stored) << c.in;
  }
}

TEST(ReliefLightingTest, SetColorTakesTheColourNotTheAlpha) {
  LightingSettings s;
  s.SetColor(Color(kAlphaFirst, 0.1f, 0.2f, 0.9f, 0.3f));
  EXPECT_FALSE(s.lightColor.format.hasAlpha);
  ExpectColor(s.lightColor, 0.1f, 0.2f, 0.9f, 0, "alpha first");
}

TEST(ReliefLightingTest, LightSourceFromSettings) {
  // The vector is x = cos(direction) cos(inclination), y = -sin(direction) cos(inclination), z =
  // sin(inclination). The minus sign is there because y grows downwards in the image. For 180 and
  // 60 degrees that gives -0.5, 0 and 0.866. Intensity is brightness / 100. The exponent falls
  // from 203 at size 0 through 23 at 50 to 3 at 100, so it is not linear in the size.
  const struct {
    float direction, inclination, brightness, highlightSize;
    float x, y, z, exponent, intensity;
  } cases[] = {
      {0, 0, 50, 100, 1, 0, 0, 3, 0.5f},            // along +x, broad highlight
      {90, 0, 100, 0, 0, -1, 0, 203, 1},            // toward the top of the image, pin-point
      {180, 60, 0, 50, -0.5f, 0, 0.866025f, 23, 0},
      {0, 90, 250, -5, 0, 0, 1, 203, 1},            // the setters' clamps
  };
  for (const auto& c : cases) {
    const LightSource light = Light(c.direction, c.inclination, c.brightness, c.highlightSize);
    EXPECT_NEAR(light.lightX, c.x, 1e-6f) << c.direction;
    EXPECT_NEAR(light.lightY, c.y, 1e-6f) << c.direction;
    EXPECT_NEAR(light.lightZ, c.z, 1e-6f) << c.direction;
    EXPECT_NEAR(light.specularExponent, c.exponent, 1e-4f) << c.direction;
    EXPECT_FLOAT_EQ(light.intensity, c.intensity) << c.direction;
  }
}

TEST(ReliefLightingTest, LightColourIsConvertedIntoTheImageFormat) {
  LightingSettings s;
  s.SetColor(Color(PixelFormat::RGB(), 255.0f, 127.6f, 0.4f));  // rounded to whole components
  const LightSource light(s, kAlphaFirst);
  EXPECT_TRUE(light.lightColor.format.hasAlpha);
  // On the way to float, 127.6 is first rounded to 128 and then divided by 255. The alpha that the
  // conversion adds is 0, not opaque.
  ExpectColor(light.lightColor, 1.0f, 128 / 255.0f, 0.0f, 0.0f, "converted");
}

// Flat pixels: the diffuse shadow alpha (1 - b) o and the highlight alpha
// b^n I o, b being sin(inclination), read back from the layers' scratch alpha.
TEST(ReliefLightingTest, FlatPixelShadowAndHighlightAlphas) {
  // For 65 degrees the shadow alpha is 1 - 0.906308 = 0.093692 and the highlight alpha 0.906308
  // cubed x 0.8 = 0.595541. An opacity of 0.75 scales both in ShadeReliefPixel, whereas
  // HighlightReliefPixel takes no opacity and keeps the full value.
  const struct {
    float inclination, opacity;
    float shadowAlpha, shadeHighlightAlpha, highlightAlpha;
  } cases[] = {
      {65, 1.0f, 0.0936922f, 0.595541f, 0.595541f},  // sin 65 = 0.906308, n 3, I 0.8
      {65, 0.75f, 0.0702692f, 0.446656f, 0.595541f},
      {90, 1.0f, 0.0f, 0.8f, 0.8f},  // overhead: no darkening, the full intensity
      {90, 0.75f, 0.0f, 0.6f, 0.8f},
  };
  const float zero = 0.0f;
  for (const auto& c : cases) {
    const LightSource light = Light(0, c.inclination, 80, 100);
    Pixel<float> shaded = Color(PixelFormat::RGB(), 0.5f, 0.5f, 0.5f);
    Pixel<float> highlight = Color(PixelFormat::RGBA(), 1, 1, 1);
    Pixel<float> shadow = Color(PixelFormat::RGBA(), 0, 0, 0);
    ShadeReliefPixel(shaded, highlight, shadow, 1.0f, 0, 0, zero, light, c.opacity);
    EXPECT_NEAR(*shadow.Alpha(), c.shadowAlpha, 1e-5f) << c.inclination << " " << c.opacity;
    EXPECT_NEAR(*highlight.Alpha(), c.shadeHighlightAlpha, 1e-5f) << c.inclination << " " << c.opacity;
    // The shadow is laid down first and the highlight over the result. In the first row 0.5 drops
    // to 0.453154, and the white highlight then lifts it to 0.778823; the opposite order would
    // give another number.
    const float darkened = 0.5f * (1.0f - c.shadowAlpha);
    const float lit = darkened + (1.0f - darkened) * c.shadeHighlightAlpha;
    ExpectColor(shaded, lit, lit, lit, 0, "shaded");

    Pixel<float> highlighted = Color(PixelFormat::RGB(), 0.5f, 0.5f, 0.5f);
    // Reuses the highlight pixel of the call above, whose alpha is overwritten with the value that
    // has no opacity in it.
    HighlightReliefPixel(highlighted, highlight, 0, 0, zero, light);
    EXPECT_NEAR(*highlight.Alpha(), c.highlightAlpha, 1e-5f) << c.inclination;
    const float only = 0.5f + 0.5f * c.highlightAlpha;
    ExpectColor(highlighted, only, only, only, 0, "highlighted");
  }
}

TEST(ReliefLightingTest, SlopeFacingAwayTakesTheShadowAndNoHighlight) {
  const LightSource light = Light(0, 30, 100, 50);  // light (0.866, 0, 0.5)
  const float gx = 1.0f, gy = 0.0f, squared = 1.0f;
  // Both alphas start at 0.25 so that a write can be told from no write: the shadow's must become
  // the opacity of 0.75, and the highlight's must still be 0.25 afterwards.
  Pixel<float> highlight = Color(PixelFormat::RGBA(), 1, 1, 1, 0.25f);
  Pixel<float> shadow = Color(PixelFormat::RGBA(), 0, 0, 0, 0.25f);

  Pixel<float> shaded = Color(PixelFormat::RGB(), 0.8f, 0.4f, 0.0f);
  ShadeReliefPixel(shaded, highlight, shadow, 1.0f, gx, gy, squared, light, 0.75f);
  EXPECT_FLOAT_EQ(*shadow.Alpha(), 0.75f);
  EXPECT_FLOAT_EQ(*highlight.Alpha(), 0.25f);
  // A slope turned fully away gets the whole shadow, and black at 0.75 leaves a quarter of the
  // colour: 0.8 becomes 0.2 and 0.4 becomes 0.1.
  ExpectColor(shaded, 0.2f, 0.1f, 0.0f, 0, "shadow at o");

  Pixel<float> highlighted = Color(PixelFormat::RGB(), 0.8f, 0.4f, 0.0f);
  HighlightReliefPixel(highlighted, highlight, gx, gy, squared, light);
  EXPECT_FLOAT_EQ(*highlight.Alpha(), 0.25f);
  ExpectColor(highlighted, 0.8f, 0.4f, 0.0f, 0, "unchanged");
}

TEST(ReliefLightingTest, BrightnessZeroGivesNoHighlight) {
  const LightSource light = Light(45, 65, 0, 100);
  // The squared length has to agree with the two slopes: 0.04 + 0.01 = 0.05.
  const float gx = -0.2f, gy = -0.1f, squared = 0.05f;
  Pixel<float> highlight = Color(PixelFormat::RGBA(), 1, 1, 1);
  Pixel<float> shadow = Color(PixelFormat::RGBA(), 0, 0, 0);
  const LightSource bright = Light(45, 65, 100, 100);
  Pixel<float> reference = Color(PixelFormat::RGB(), 0.5f, 0.5f, 0.5f);
  // The bright light runs first to supply the shadow alpha. That alpha does not depend on
  // brightness, so it also predicts the result for the dark light.
  ShadeReliefPixel(reference, highlight, shadow, 1.0f, gx, gy, squared, bright, 1.0f);
  const float darkened = 0.5f * (1.0f - *shadow.Alpha());
  ASSERT_GT(reference[0], darkened);  // the bright light does add a highlight here

  Pixel<float> shaded = Color(PixelFormat::RGB(), 0.5f, 0.5f, 0.5f);
  ShadeReliefPixel(shaded, highlight, shadow, 1.0f, gx, gy, squared, light, 1.0f);
  ExpectColor(shaded, darkened, darkened, darkened, 0, "shading only");

  Pixel<float> highlighted = Color(PixelFormat::RGB(), 0.5f, 0.5f, 0.5f);
  HighlightReliefPixel(highlighted, highlight, gx, gy, squared, light);
  ExpectColor(highlighted, 0.5f, 0.5f, 0.5f, 0, "unchanged");
}

TEST(ReliefLightingTest, LayersCompositeOverStraightAlpha) {
  const LightSource away = Light(0, 30, 100, 50);
  const LightSource overhead = Light(0, 90, 100, 50);
  const float one = 1.0f, zero = 0.0f;
  // The first row blends plainly: 0.6 x 0.25 + 0.2 x 0.75 = 0.3. In the half row the old pixel
  // weighs 0.125, which gives (0.075 + 0.15) / 0.875 = 0.257143 for red. A pixel with alpha 0 has
  // no weight, so its old colour must vanish completely.
  const struct {
    const char* label;
    Pixel<float> pixel;
    bool shade;  // shadow at 0.75 on a slope facing away, else a full highlight
    float r, g, b, a;
  } cases[] = {
      {"no alpha: linear", Color(PixelFormat::RGB(), 0.6f, 0.6f, 0.6f), true, 0.3f, 0.375f, 0.45f, 0},
      {"alpha 0 takes the layer", Color(PixelFormat::RGBA(), 0.9f, 0.9f, 0.9f, 0.0f), true, 0.2f, 0.3f, 0.4f, 0.75f},
      // k = 0.25 x 0.5, alpha 0.875, colour (0.125 p + 0.75 c) / 0.875.
      {"alpha first, half", Color(kAlphaFirst, 0.6f, 0.6f, 0.6f, 0.5f), true, 0.257143f, 0.342857f, 0.428571f,
       0.875f},
      {"highlight over alpha 0", Color(PixelFormat::RGBA(), 0.1f, 0.1f, 0.1f, 0.0f), false, 0.9f, 0.8f, 0.7f, 1.0f},
  };
  // Taken by value because the table is const and the functions change the pixel in place.
  for (auto c : cases) {
    Pixel<float> highlight = Color(PixelFormat::RGBA(), 0.9f, 0.8f, 0.7f);
    Pixel<float> shadow = Color(PixelFormat::RGBA(), 0.2f, 0.3f, 0.4f);
    if (c.shade)
      ShadeReliefPixel(c.pixel, highlight, shadow, 1.0f, 1.0f, 0.0f, one, away, 0.75f);
    else
      HighlightReliefPixel(c.pixel, highlight, 0.0f, 0.0f, zero, overhead);
    ExpectColor(c.pixel, c.r, c.g, c.b, c.a, c.label);
  }
}

}  // namespace
