/*
 * Converts samples between float and integer, switches whole images between straight and
 * premultiplied alpha, and derives the centres and scales that relate the work rectangle to the
 * scaled document. The alpha conversions share one pixel walker and update straightAlpha after the
 * samples. Both transform builders start from the same outward-rounded document, then continue in
 * double or float.
 */
#include "paint/toolkit/pixel_values.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "paint/toolkit/stroke_settings.h"

namespace {

// The comparison form keeps NaN out of the integer conversion.
float Clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

template <typename T, typename F>
void ForEachPixel(Image<T>& image, F&& f) {
  const Rect& r = image.GetRect();
  if (r.IsEmpty()) return;
  for (int y = r.top; y < r.bottom; ++y) {
    T* p = image.PixelAddress(r.left, y);
    for (int x = r.left; x < r.right; ++x, p += image.pixelStride) f(p);
  }
}

// Does not look at straightAlpha, so a second call would multiply again. An image without alpha is
// left as it is, flag included.
template <typename T, int kMax>
void Premultiply(Image<T>& image) {
  const PixelFormat& f = image.format;
  if (!f.hasAlpha) return;
  const int alphaIndex = f.AlphaIndex();
  const int first = f.FirstColorIndex();
  const int colors = f.colorChannels;
  ForEachPixel(image, [&](T* p) {
    const uint32_t a = p[alphaIndex];
    // Rounds to nearest, 200 at alpha 128 giving 100 in 8 bits. The 16-bit product peaks at 2^30
    // for samples up to 32768, so 32 bits are enough.
    for (int i = first; i < first + colors; ++i) p[i] = T((p[i] * a + uint32_t(kMax / 2)) / uint32_t(kMax));
  });
  image.format.straightAlpha = 0;
}

template <typename T, int kMax>
void Unpremultiply(Image<T>& image) {
  const PixelFormat& f = image.format;
  if (!f.hasAlpha) return;
  const int alphaIndex = f.AlphaIndex();
  const int first = f.FirstColorIndex();
  const int colors = f.colorChannels;
  ForEachPixel(image, [&](T* p) {
    // Rounding makes the round trip inexact: that 100 at alpha 128 comes back as 199.
    const int64_t a = p[alphaIndex];
    // A transparent pixel has no colour to recover, and dividing by its alpha would be a division
    // by zero.
    if (a == 0) return;
    for (int i = first; i < first + colors; ++i)
      p[i] = T(std::min<int64_t>(kMax, (int64_t(kMax) * p[i] + a / 2) / a));
  });
  image.format.straightAlpha = 1;
}

// D, the document divided outward by scale, kept in double: the edges never
// pass through int, so no scale can make the conversion undefined.
struct Outward {
  double left, top, right, bottom;
};

Outward DivideOutward(const Rect& r, double scale) {
  // A scale that is not a positive number gives the document itself.
  const double inverse = scale > 0.0 && std::isfinite(scale) ? 1.0 / scale : 1.0;
  // Floor and ceil keep a partly covered edge pixel inside: edges 1 and 101 at scale 2 become 0
  // and 51.
  return Outward{std::floor(r.left * inverse), std::floor(r.top * inverse), std::ceil(r.right * inverse),
                 std::ceil(r.bottom * inverse)};
}

}  // namespace

// Truncates, so 0.5 gives 127 and 255 needs an input of 1 or more.
uint8_t FloatToByte(const float& v) { return uint8_t(Clamp01(v) * 255.0f); }

// Full scale is 32768 rather than 65535, so 0.5 lands exactly on 16384.
uint16_t FloatToShort(const float& v) { return uint16_t(Clamp01(v) * 32768.0f); }

int CeilToInt(double x) {
  const double c = std::ceil(x);
  // NaN is the one value unequal to itself; it must leave before the cast, as must values beyond
  // the int limits below.
  if (!(c == c)) return 0;
  if (c >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (c <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return int(c);
}

void PremultiplyImage(Image<unsigned char>& image) { Premultiply<unsigned char, 255>(image); }

void PremultiplyImage(Image<unsigned short>& image) { Premultiply<unsigned short, 32768>(image); }

void UnpremultiplyImage(Image<unsigned char>& image) { Unpremultiply<unsigned char, 255>(image); }

void UnpremultiplyImage(Image<unsigned short>& image) { Unpremultiply<unsigned short, 32768>(image); }

::WorkToImageTransform StrokeSettings::WorkToImageTransform(double scale) const {
  const Outward d = DivideOutward(documentRect, scale);
  const Rect& w = workRect;
  ::WorkToImageTransform t;
  // Half of width minus one is the middle in pixel-centre terms: a work rectangle from 0 to 100
  // has its centre at 49.5.
  t.workX = w.left + (double(w.Width()) - 1.0) * 0.5;
  t.workY = w.top + (double(w.Height()) - 1.0) * 0.5;
  t.imageX = d.left + (d.right - d.left - 1.0) * 0.5;
  t.imageY = d.top + (d.bottom - d.top - 1.0) * 0.5;
  // Document pixels per work pixel: a document 400 wide at scale 2 is 200, and over a work width
  // of 100 gives 2. The work rectangle must not be empty, as its size is the divisor.
  t.scaleX = (d.right - d.left) / double(w.Width());
  t.scaleY = (d.bottom - d.top) / double(w.Height());
  return t;
}

::WorkToImageTransformF StrokeSettings::WorkToImageTransformF(double scale) const {
  const Outward d = DivideOutward(documentRect, scale);
  // Edges are narrowed before any subtraction, so all later steps round in single precision and
  // may differ slightly from the double version.
  const float left = float(d.left), top = float(d.top);
  const float width = float(d.right) - left, height = float(d.bottom) - top;
  const Rect& w = workRect;
  ::WorkToImageTransformF t;
  t.workX = float(w.left) + (float(w.Width()) - 1.0f) * 0.5f;
  t.workY = float(w.top) + (float(w.Height()) - 1.0f) * 0.5f;
  t.imageX = left + (width - 1.0f) * 0.5f;
  t.imageY = top + (height - 1.0f) * 0.5f;
  t.scaleX = width / float(w.Width());
  t.scaleY = height / float(w.Height());
  return t;
}
