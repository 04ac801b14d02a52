// Relief lighting: every output pixel is a point on a height field of known
// slope, shaded by one distant light. The settings come from the parameter
// map once per tile; the two shading operations run for every pixel.
//
// Pixels hold float samples 0..1 with straight alpha. The shading operations
// allocate nothing and write the alpha of the caller's highlight and shadow
// pixels as scratch (their colour is only read), so the caller keeps those
// two pixels for its whole pixel loop. The records are read-only while tiles
// shade in parallel.
#pragma once

#include "image/image.h"
#include "image/pixel_format.h"

struct LightingSettings {
  float brightness = 0.0f;     // percent, 0..100
  float highlightSize = 0.0f;  // percent, 0..100
  float direction = 0.0f;      // degrees from +x toward the top of the image
  float inclination = 0.0f;    // degrees above the image plane, 90 overhead
  Pixel<float> lightColor;     // RGB, no alpha

  // Everything 0, the light colour black.
  LightingSettings();

  // Store v held to [0, 100] (NaN gives 0) and return what was stored.
  float SetBrightness(float v);
  float SetHighlightSize(float v);
  // The colour samples of c, not its alpha.
  void SetColor(const Pixel<float>& c);
};

struct LightSource {
  Pixel<float> lightColor;  // in the image's format; the shading does not read it
  float lightX;             // unit vector from the surface toward the light
  float lightY;
  float lightZ;
  float specularExponent;   // 3 (broad) .. 203 (pin-point)
  float intensity;          // brightness x 0.01

  LightSource(const LightingSettings& settings, const PixelFormat& format);
};

// Diffuse shading toward the shadow colour at opacity, then the specular
// highlight. The surface normal is (-gx, -gy, 1); gradientSquared is
// gx^2 + gy^2, precomputed by the caller. A slope facing away from the
// light takes the shadow at full opacity and no highlight.
void ShadeReliefPixel(Pixel<float>& pixel, Pixel<float>& highlight, Pixel<float>& shadow, float ambient, float gx,
                      float gy, const float& gradientSquared, const LightSource& light, float opacity);

// The specular highlight alone; nothing on slopes facing away.
void HighlightReliefPixel(Pixel<float>& pixel, Pixel<float>& highlight, float gx, float gy,
                          const float& gradientSquared, const LightSource& light);
