/*
 * Scales, clamps and copies pixel samples and point vectors, with no state kept between calls.
 * Both ScalePixel overloads share one template that works in double and saturates before it casts
 * back. The two reference colours share one HSV recipe and differ only in hue.
 */
#include "paint/toolkit/media_helpers.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "image/color_conversion.h"

float Clamp01(float v) {
  // Negated so that NaN, which fails every ordered comparison, also leaves here.
  if (!(v > 0.0f)) return 0.0f;
  return v > 1.0f ? 1.0f : v;
}

void Normalize(PointD& p) {
  const double length = std::sqrt(p.x * p.x + p.y * p.y);
  // Also catches NaN and an overflowing length, where the division would not give a unit vector.
  if (!(length >= 1e-10) || !std::isfinite(length)) {
    p = PointD{1.0, 0.0};
    return;
  }
  p.x /= length;
  p.y /= length;
}

PointD PointDFromPolar(double length, double angleRadians) {
  return PointD{length * std::cos(angleRadians), length * std::sin(angleRadians)};
}

namespace {

template <typename T>
void ScaleSamples(Pixel<T>& pixel, double factor) {
  const double top = double(std::numeric_limits<T>::max());
  const int first = pixel.format.FirstColorIndex();
  // Keeps first + count within six samples, whatever channel count the format carries.
  const int count = std::clamp(pixel.format.colorChannels, 0, 6 - first);
  for (int c = first; c < first + count; ++c) {
    const double v = std::trunc(double(pixel.data[c]) * factor);
    // The cap comes before the cast, since converting an out-of-range double is undefined: an
    // 8-bit 200 times 1.5 stores 255.
    pixel.data[c] = v > 0.0 ? T(std::min(v, top)) : T(0);
  }
}

Pixel<double> ReferenceColor(double hue) {
  Pixel<double> p(PixelFormat(kColorModelRGB, 3, false, 1, 1));
  // Saturation 0.25 at full value gives a pale tint, its largest component 1 and its smallest
  // 0.75.
  const double hsv[3] = {hue, 0.25, 1.0};
  HsvToRgb(hsv, p.data);
  return p;
}

}  // namespace

void ScalePixel(Pixel<unsigned char>& pixel, double factor) { ScaleSamples(pixel, factor); }
void ScalePixel(Pixel<unsigned short>& pixel, double factor) { ScaleSamples(pixel, factor); }

void CopyPixelColor(Pixel<float>& to, const Pixel<float>& from) {
  const int a = to.format.FirstColorIndex();
  const int b = from.format.FirstColorIndex();
  const int count = std::clamp(std::min(to.format.colorChannels, from.format.colorChannels), 0, 5);
  for (int c = 0; c < count; ++c) to.data[a + c] = from.data[b + c];
}

Pixel<double> CoolReferenceColor() { return ReferenceColor(0.531); }
Pixel<double> WarmReferenceColor() { return ReferenceColor(0.097); }
