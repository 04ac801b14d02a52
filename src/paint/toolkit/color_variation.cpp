#include "paint/toolkit/color_variation.h"

#include <algorithm>

#include "image/color_conversion.h"

namespace {

// NaN goes to 0 so nothing undefined reaches the integer write-back.
double Clamp01(double v) { return v > 0.0 ? (v < 1.0 ? v : 1.0) : 0.0; }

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

    const double k = Clamp01(10.0 * hsv[1]);
    const double ds = rng.NextDouble(-(double(strength) * 0.25), double(strength));
    const double s = Clamp01((k * 0.6) * ds + hsv[1]);

    const double db = rng.NextDouble(-0.2 * s2, 0.2 * s2);
    const double b = Clamp01(hsv[2] + db);

    const double out[3] = {h, s, b};
    HsvToRgb(out, rgb);
  });
}

void JitterDotColor(Pixel<unsigned char>& pixel, float strength, RandomGenerator& rng) {
  VaryStraight(pixel, [strength, &rng](double rgb[3]) {
    double lab[3];
    RgbToLab(rgb, lab);
    const double r = double(100.0f * strength);
    lab[0] += rng.NextDouble(-0.3 * r, 0.3 * r);
    lab[1] += rng.NextDouble(-0.6 * r, 0.6 * r);
    lab[2] += rng.NextDouble(-0.5 * r, 0.6 * r);
    LabToRgb(lab, rgb);
  });
}
