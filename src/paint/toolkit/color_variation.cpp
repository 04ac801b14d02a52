#include "paint/toolkit/color_variation.h"

#include <algorithm>
#include <cmath>

#include "image/color_conversion.h"

namespace {

// NaN goes to 0 so nothing undefined reaches the integer write-back.
double Clamp01(double v) { return v > 0.0 ? (v < 1.0 ? v : 1.0) : 0.0; }

// HSV saturation from which a stroke colour takes the full saturation shift.
constexpr double kFullShiftSaturation = 0.3;

// RGB chroma (largest minus smallest sample, 0..1) from which a dot's colour
// takes the full opponent jitter.
constexpr double kFullJitterChroma = 0.12;

// The a and b that RgbToLab gives a neutral grey of lightness L: its XYZ
// is not divided by the white point, so greys lie off a = b = 0.
void GreyOpponents(double L, double ab[2]) {
  const auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : (903.3 * t + 16.0) / 116.0; };
  const double fy = (L + 16.0) / 116.0;
  const double y = L > 903.3 * 0.008856 ? fy * fy * fy : L / 903.3;
  ab[0] = 500.0 * (f(0.96422 * y) - f(y));
  ab[1] = 200.0 * (f(y) - f(0.82521 * y));
}

template <typename Vary>
void VaryStraight(Pixel<unsigned char>& pixel, Vary&& vary) {
  PixelFormat& f = pixel.format;
  if (f.colorModel != kColorModelRGB) return;
  unsigned char* c = pixel.data + f.FirstColorIndex();
  const int colors = std::min(f.colorChannels, 3);
  const bool premultiplied = f.straightAlpha == 0;
  const int a = f.hasAlpha ? *pixel.Alpha() : 0;
  if (premultiplied) {
    f.straightAlpha = 1;
    if (f.hasAlpha && a != 0)
      for (int i = 0; i < colors; ++i) c[i] = (unsigned char)std::min(255, (255 * c[i] + a / 2) / a);
  }
  double rgb[3] = {0.0, 0.0, 0.0};
  for (int i = 0; i < colors; ++i) rgb[i] = c[i] / 255.0;
  vary(rgb);
  // Truncating, not rounding: the write-back the stored strokes expect.
  for (int i = 0; i < colors; ++i) c[i] = (unsigned char)(Clamp01(rgb[i]) * 255.0);
  if (premultiplied) {
    f.straightAlpha = 0;
    if (f.hasAlpha)
      for (int i = 0; i < colors; ++i) c[i] = (unsigned char)((c[i] * a + 127) / 255);
  }
}

}  // namespace

void JitterColor(Pixel<unsigned char>& pixel, float strength, RandomGenerator& rng) {
  VaryStraight(pixel, [strength, &rng](double rgb[3]) {
    double hsv[3];
    RgbToHsv(rgb, hsv);
    const double s2 = double(strength * strength);

    double h = hsv[0] + rng.NextDouble(-0.15, 0.15) * s2;
    if (h > 1.0) h -= 1.0;
    if (h < 0.0) h += 1.0;
    if (!(h >= 0.0)) h = 0.0;  // still negative, or NaN
    h = std::min(1.0, h);

    // The lopsided shift fades in with the colour's own saturation: near
    // whites and near greys would otherwise gain a cast of their faint hue.
    const double k = Clamp01(hsv[1] * hsv[1] / (kFullShiftSaturation * kFullShiftSaturation));
    const double ds = rng.NextDouble(-(double(strength) * 0.25), double(strength));
    const double s = Clamp01((k * 0.6) * ds + hsv[1]);

    const double db = rng.NextDouble(-0.2 * s2, 0.2 * s2);
    const double b = Clamp01(hsv[2] + db);

    const double out[3] = {h, s, b};
    HsvToRgb(out, rgb);
  });
}

void JitterColorInFamily(Pixel<unsigned char>& pixel, float strength, RandomGenerator& rng) {
  VaryStraight(pixel, [strength, &rng](double rgb[3]) {
    double hsv[3];
    RgbToHsv(rgb, hsv);
    const double s2 = double(strength * strength);

    double h = hsv[0] + rng.NextDouble(-0.075, 0.075) * s2;
    h -= std::floor(h);
    if (!(h >= 0.0 && h <= 1.0)) h = 0.0;  // NaN or infinite

    const double s = Clamp01(hsv[1] * (1.0 + rng.NextDouble(-0.5, 0.5) * double(strength)));
    const double b = Clamp01(hsv[2] + rng.NextDouble(-0.3 * s2, 0.3 * s2));

    const double out[3] = {h, s, b};
    HsvToRgb(out, rgb);
  });
}

void JitterDotColor(Pixel<unsigned char>& pixel, float strength, RandomGenerator& rng) {
  VaryStraight(pixel, [strength, &rng](double rgb[3]) {
    double lab[3];
    RgbToLab(rgb, lab);
    const double r = double(100.0f * strength);
    // The opponent shifts grow with the colour's own chroma, so a grey (or a
    // near-grey) picture is not sprinkled with coloured dots. The chroma is
    // taken in RGB: this Lab does not put the greys at a = b = 0.
    const double chroma = std::max({rgb[0], rgb[1], rgb[2]}) - std::min({rgb[0], rgb[1], rgb[2]});
    const double k = Clamp01(chroma / kFullJitterChroma);
    const double lightness = std::clamp(lab[0] + rng.NextDouble(-0.3 * r, 0.3 * r), 0.0, 100.0);
    // A new lightness moves along the grey axis, which this Lab tilts.
    double before[2], after[2];
    GreyOpponents(lab[0], before);
    GreyOpponents(lightness, after);
    lab[0] = lightness;
    lab[1] += after[0] - before[0] + k * rng.NextDouble(-0.6 * r, 0.6 * r);
    lab[2] += after[1] - before[1] + k * rng.NextDouble(-0.5 * r, 0.6 * r);
    LabToRgb(lab, rgb);
  });
}
