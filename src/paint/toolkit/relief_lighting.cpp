/*
 * Shades one pixel of a height field by laying shadow and highlight colours over it with computed
 * alphas. LightSource first turns the settings into a light vector, an exponent and an intensity,
 * so later changes to the settings do not reach it. Both shading functions test that vector
 * against the slope and blend through LayOver, which changes the pixel in place, so the order of
 * the layers matters.
 */
#include "paint/toolkit/relief_lighting.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "color/kw_color.h"
#include "paint/toolkit/media_helpers.h"

namespace {

// floor(c + 0.5) as a colour component; NaN gives 0 and the int16 range holds.
int16_t RoundToComponent(float c) {
  const float v = std::floor(c + 0.5f);
  // The negated test catches NaN as well, which v == v then tells apart from values too low.
  if (!(v > -32768.0f)) return v == v ? int16_t(-32768) : int16_t(0);
  return v < 32767.0f ? int16_t(v) : int16_t(32767);
}

float UnitClamp(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// Writes the layer's alpha a (its scratch) and lays it over p, straight alpha.
void LayOver(Pixel<float>& p, Pixel<float>& layer, float a) {
  if (layer.format.hasAlpha) *layer.Alpha() = a;
  const float* c = layer.data + layer.format.FirstColorIndex();
  float* d = p.data + p.format.FirstColorIndex();
  const int count = std::min(p.format.colorChannels, layer.format.colorChannels);
  if (!p.format.hasAlpha) {
    for (int i = 0; i < count; ++i) d[i] += (c[i] - d[i]) * a;
    return;
  }
  float& alpha = *p.Alpha();
  // With alpha 0.5 and a 0.5, below is 0.25 and out 0.75, so the layer's colour weighs two thirds.
  const float below = (1.0f - a) * alpha;
  const float out = a + below;
  // When both are fully transparent the colour stays, avoiding 0 / 0.
  if (out > 0.0f)
    for (int i = 0; i < count; ++i) d[i] = (d[i] * below + a * c[i]) / out;
  alpha = out;
}

}  // namespace

LightingSettings::LightingSettings() : lightColor(PixelFormat(kColorModelRGB, 3, false, 1, 1)) {}

float LightingSettings::SetBrightness(float v) {
  brightness = v > 0.0f ? (v < 100.0f ? v : 100.0f) : 0.0f;
  return brightness;
}

float LightingSettings::SetHighlightSize(float v) {
  highlightSize = v > 0.0f ? (v < 100.0f ? v : 100.0f) : 0.0f;
  return highlightSize;
}

void LightingSettings::SetColor(const Pixel<float>& c) { CopyPixelColor(lightColor, c); }

LightSource::LightSource(const LightingSettings& settings, const PixelFormat& format) : lightColor(format) {
  KWColor color;
  color.space = settings.lightColor.format.colorModel;
  const float* c = settings.lightColor.data + settings.lightColor.format.FirstColorIndex();
  const int count = std::min(settings.lightColor.format.colorChannels, 4);
  for (int i = 0; i < count; ++i) color.components[i] = RoundToComponent(c[i]);
  color.ToPixelFloat(lightColor);

  intensity = settings.brightness * 0.01f;

  const float k = 0.017453292f;
  const float d = settings.direction * k;
  const float i = settings.inclination * k;
  lightX = std::cos(d) * std::cos(i);
  // Negative because rows count downward: direction 90 at inclination 0 gives (0, -1, 0).
  lightY = -std::sin(d) * std::cos(i);
  lightZ = std::sin(i);

  const float e = UnitClamp(1.0f - 0.01f * settings.highlightSize);
  // Size 0 gives h = 1 and exponent 203, size 50 about 0.1 and 23, size 100 gives 0 and 3.
  const float h = UnitClamp(0.14062504f / (1.125f - e) - 0.12500004f);
  specularExponent = 200.0f * h + 3.0f;
}

void ShadeReliefPixel(Pixel<float>& pixel, Pixel<float>& highlight, Pixel<float>& shadow, float ambient, float gx,
                      float gy, const float& gradientSquared, const LightSource& light, float opacity) {
  // The unnormalised normal (-gx, -gy, 1) against the light.
  const float b = -gx * light.lightX - gy * light.lightY + light.lightZ;
  // b has the sign of the cosine, so this test needs no square root.
  if (b <= 0.0f) {
    LayOver(pixel, shadow, opacity);
    return;
  }
  LayOver(pixel, shadow, (1.0f - ambient) * opacity);

  const float q = gradientSquared + 1.0f;
  const float cosine = b / std::sqrt(q);
  LayOver(pixel, shadow, UnitClamp((1.0f - cosine) * opacity));

  // The reflected light's alignment with a viewer straight above.
  const float r = 2.0f * b / q - light.lightZ;
  // Keeps the base of pow positive; a negative one with a fractional exponent would give NaN.
  if (r <= 0.0f) return;
  LayOver(pixel, highlight, UnitClamp(std::pow(r, light.specularExponent) * light.intensity * opacity));
}

void HighlightReliefPixel(Pixel<float>& pixel, Pixel<float>& highlight, float gx, float gy,
                          const float& gradientSquared, const LightSource& light) {
  const float b = -gx * light.lightX - gy * light.lightY + light.lightZ;
  if (b <= 0.0f) return;
  // Divides by the squared length, since the normal enters the reflection twice.
  const float r = 2.0f * b / (gradientSquared + 1.0f) - light.lightZ;
  if (r <= 0.0f) return;
  // r <= 1, so the alpha stays within the intensity.
  LayOver(pixel, highlight, std::pow(r, light.specularExponent) * light.intensity);
}
