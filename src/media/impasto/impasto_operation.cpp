/*
 * Blends one brush texel at a time into a colour image and a 16-bit height image. The texel is
 * sampled bilinearly at a 16.16 fixed-point position, its paint share mixes the stroke colour with
 * the pickup colour, and the premultiplied mix goes over the target. The pickup comes from a given
 * pixel or from the stroke colour with random variation; both ways set pickupColor and pickupMix
 * together, the pair DrawPixel reads.
 */
#include "media/impasto/impasto_operation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "image/bit_depth.h"
#include "image/color_conversion.h"

namespace {

template <typename T>
constexpr int64_t kFull = kChannelFull<T>;

// Brightness below this is left alone by the variation: dark paint stays dark.
template <typename T>
constexpr int64_t kDarkLimit = sizeof(T) == 1 ? 51 : 6553;

// Adding half the scale rounds to nearest: 200 at alpha 127 in 8 bits gives 100, where truncation
// would give 99.
template <typename T>
T Premultiplied(int64_t c, int64_t a) {
  return static_cast<T>((c * a + kFull<T> / 2) / kFull<T>);
}

// A straight or alpha-less pixel as premultiplied colour with alpha, in its
// own alpha position.
template <typename T>
Pixel<T> PremultipliedCopy(const Pixel<T>& pixel) {
  const PixelFormat& in = pixel.format;
  Pixel<T> out(PixelFormat(in.colorModel, in.colorChannels, true, 0, in.alphaLast));
  const int channels = std::min(in.colorChannels, 5);
  const int inFirst = in.FirstColorIndex(), outFirst = out.format.FirstColorIndex();
  // A pixel without alpha counts as opaque, and one already premultiplied keeps its colours, since
  // multiplying again would darken it.
  const int64_t a = in.hasAlpha ? int64_t(pixel.data[in.AlphaIndex()]) : kFull<T>;
  for (int c = 0; c < channels; ++c) {
    const int64_t v = pixel.data[inFirst + c];
    out.components[outFirst + c] = in.hasAlpha && in.straightAlpha ? Premultiplied<T>(v, a) : static_cast<T>(v);
  }
  out.components[out.format.AlphaIndex()] = static_cast<T>(a);
  return out;
}

// The luminance the variation tests against kDarkLimit, by colour model.
template <typename T>
int64_t Luminance(const Pixel<T>& p) {
  const PixelFormat& f = p.format;
  const T* c = p.data + f.FirstColorIndex();
  switch (f.colorModel) {
    case kColorModelRGB:
      return f.colorChannels >= 3
                 ? (9798 * int64_t(c[0]) + 19234 * int64_t(c[1]) + 3736 * int64_t(c[2]) + 16384) / 32768
                 : 0;
    case kColorModelHSB:
      return f.colorChannels >= 3 ? int64_t(c[2]) : 0;
    case kColorModelCMYK: {
      if (f.colorChannels < 4) return 0;
      const double k = double(c[3]) / double(kFull<T>);
      return int64_t((9798 * double(c[0]) * k + 19234 * double(c[1]) * k + 3736 * double(c[2]) * k + 16384) / 32768);
    }
    case kColorModelLab:
    case kColorModelGray:
    case 500:
      return f.colorChannels >= 1 ? int64_t(c[0]) : 0;
    default:
      return 0;
  }
}

// Image::SampleBilinearFixed of a paint texture (paint, height, coverage)
// inline, the coverage first: a stroke's quads are mostly outside its brush,
// where the rest is never read.
struct TextureSample {
  const unsigned short *p00, *p01, *p10, *p11;
  uint32_t w00, w01, w10, w11;
  // The weights add up to at most 65536, so the sum fits 32 bits even for samples of 65535.
  uint32_t At(int s) const { return (w00 * p00[s] + w01 * p01[s] + w10 * p10[s] + w11 * p11[s]) >> 16; }
};

TextureSample SampleAt(const Image<unsigned short>& texture, const Point& position) {
  const Rect& r = texture.GetRect();
  // Stopping just short of the right and bottom edges keeps the texel index inside the image. An x
  // of 2.25 splits into texel 2 and fraction 16384, a quarter weight for the right neighbour.
  const int64_t x = std::clamp<int64_t>(position.x, int64_t(r.left) * 65536, int64_t(r.right) * 65536 - 50);
  const int64_t y = std::clamp<int64_t>(position.y, int64_t(r.top) * 65536, int64_t(r.bottom) * 65536 - 50);
  const int ix = int(x >> 16), iy = int(y >> 16);
  const int64_t fx = x - int64_t(ix) * 65536, fy = y - int64_t(iy) * 65536;
  TextureSample t;
  t.p00 = texture.PixelAddress(ix, iy);
  // In the last column or row the texel itself stands in for the missing neighbour, so nothing
  // past the image is read.
  const bool hasRight = ix + 1 < r.right, hasBelow = iy + 1 < r.bottom;
  t.p10 = hasRight ? t.p00 + texture.pixelStride : t.p00;
  t.p01 = hasBelow ? t.p00 + texture.rowStride : t.p00;
  t.p11 = hasBelow ? (hasRight ? t.p00 + texture.diagonalStride : t.p01) : t.p10;
  t.w00 = uint32_t(((65536 - fx) * (65536 - fy)) >> 16);
  t.w10 = uint32_t(((65536 - fy) * fx) >> 16);
  t.w01 = uint32_t(((65536 - fx) * fy) >> 16);
  t.w11 = uint32_t((fx * fy) >> 16);
  return t;
}

}  // namespace

template <typename T>
ImpastoOperation<T>::ImpastoOperation(Image<T>& color, Image<unsigned short>& height)
    : colorTarget(&color), heightTarget(&height) {}

template <typename T>
void ImpastoOperation<T>::SetPickupColor(const Pixel<T>& pixel) {
  pickupColor = PremultipliedCopy(pixel);
  pickupMix = 1.0 - double(*pickupColor.Alpha()) / double(kFull<T>);
}

template <typename T>
void ImpastoOperation<T>::DrawPixel(const Point& texturePosition, const Point& pixel) {
  const TextureSample texel = SampleAt(*this->texture, texturePosition);
  const int64_t ta = static_cast<unsigned short>(texel.At(2));
  // Zero coverage leaves both targets untouched and must return before the division by a.
  if (ta == 0) return;
  const unsigned short paint = static_cast<unsigned short>(texel.At(0));
  const double a = double(ta) / 32768.0;
  // The paint channel carries coverage, so dividing recovers the share: paint 8192 at coverage
  // 16384 gives f 0.5. With an opaque pickup strokeShare is then 0.5 as well; with a fully
  // transparent one it is 1.
  const double f = std::clamp(double(paint) / 32768.0 / a, 0.0, 1.0);
  const double strokeShare = pickupMix * (1.0 - f) + f;

  const Pixel<T>& s = this->color;
  const Pixel<T>& p = pickupColor;
  auto mix = [strokeShare](int64_t sv, int64_t pv) { return pv + int64_t(strokeShare * double(sv - pv)); };
  // Alpha is mixed with the same share as the colours and then scaled by coverage, which keeps the
  // result premultiplied.
  const int64_t mixedAlpha = int64_t(a * double(mix(s.data[s.format.AlphaIndex()], p.data[p.format.AlphaIndex()])));

  const int64_t full = kFull<T>;
  const PixelFormat& df = colorTarget->format;
  const int colors = std::min(df.colorChannels, std::min(s.format.colorChannels, p.format.colorChannels));
  const int dFirst = df.FirstColorIndex(), sFirst = s.format.FirstColorIndex(), pFirst = p.format.FirstColorIndex();
  // The mixed colours before the first store: an 8-bit store may alias
  // the pixels' fields, which would be read again after every one.
  constexpr int kMostColors = 5;
  int64_t mixed[kMostColors];
  const int mixedColors = std::min(colors, kMostColors);
  for (int c = 0; c < mixedColors; ++c) mixed[c] = int64_t(double(mix(s.data[sFirst + c], p.data[pFirst + c])) * a);
  const bool tileAlpha = df.hasAlpha;
  const int tileAlphaIndex = df.AlphaIndex();
  const PixelFormat& hf = heightTarget->format;
  const bool heightAlpha = hf.hasAlpha;
  const int heightValueIndex = hf.FirstColorIndex(), heightAlphaIndex = hf.AlphaIndex();
  unsigned short* g = heightTarget->PixelAddress(pixel.x, pixel.y);
  T* d = colorTarget->PixelAddress(pixel.x, pixel.y);
  // Source over, in 8 bits: an opaque stroke of 200 and pickup of 100 at share 0.5 and coverage
  // 0.5 give o 75 and mixedAlpha 127, so a target of 100 becomes 100 + 75 - 49 = 126.
  for (int c = 0; c < colors; ++c) {
    const int64_t o = c < kMostColors ? mixed[c] : int64_t(double(mix(s.data[sFirst + c], p.data[pFirst + c])) * a);
    T& dc = d[dFirst + c];
    // A mix truncated a level above its alpha must not wrap.
    dc = static_cast<T>(std::clamp<int64_t>(dc + o - dc * mixedAlpha / full, 0, full));
  }
  if (tileAlpha) {
    T& da = d[tileAlphaIndex];
    da = static_cast<T>(std::clamp<int64_t>(da + mixedAlpha - da * mixedAlpha / full, 0, full));
  }

  const int64_t height = static_cast<unsigned short>(texel.At(1));
  unsigned short& value = g[heightValueIndex];
  // The brush height is added unscaled and only the old height shrinks by coverage: 16384 with
  // height 8192 at coverage 16384 stays 16384.
  value = static_cast<unsigned short>(std::clamp<int64_t>(value + height - value * ta / 32768, 0, 32768));
  if (heightAlpha) {
    unsigned short& ga = g[heightAlphaIndex];
    ga = static_cast<unsigned short>(std::clamp<int64_t>(ga + ta - ga * ta / 32768, 0, 32768));
  }
}

template <typename T>
void ImpastoOperation<T>::SetColorWithVariation(float strength, RandomGenerator& random) {
  SetPickupColor(this->color);
  Pixel<T>& p = pickupColor;
  const PixelFormat& f = p.format;
  const int64_t full = kFull<T>;
  const int64_t a = *p.Alpha();
  T* c = p.data + f.FirstColorIndex();
  const int channels = std::min(f.colorChannels, 3);
  // Back to straight colour, because luminance and HSV brightness would otherwise depend on alpha.
  // Alpha 0 skips the division, and the closing premultiplication turns its colours to 0.
  if (a != 0)
    for (int i = 0; i < f.colorChannels; ++i) c[i] = static_cast<T>(std::min(full, (a / 2 + int64_t(c[i]) * full) / a));
  const int64_t luminance = Luminance(p);

  double rgb[3] = {0.0, 0.0, 0.0};
  for (int i = 0; i < channels; ++i) rgb[i] = double(c[i]) / double(full);
  double hsv[3];
  RgbToHsv(rgb, hsv);
  const double x = double(strength);
  // Saturation moves both ways, brightness only up: strength 0.2 allows 0.1 either way and 0.2
  // more. A dark colour draws one random number fewer.
  hsv[1] = std::clamp(hsv[1] + random.NextDouble(-0.5 * x, 0.5 * x), 0.0, 1.0);
  if (luminance > kDarkLimit<T>) hsv[2] = std::clamp(hsv[2] + random.NextDouble(0.0, x), 0.0, 1.0);
  HsvToRgb(hsv, rgb);
  for (int i = 0; i < channels; ++i) {
    // std::clamp lets NaN through, and casting NaN to an integer is undefined, so it becomes 0
    // first.
    const double v = std::isnan(rgb[i]) ? 0.0 : std::clamp(rgb[i], 0.0, 1.0);
    c[i] = Premultiplied<T>(int64_t(v * double(full)), a);
  }
  // Channels past the third skip HSV but were made straight above, so they are premultiplied again
  // here.
  for (int i = channels; i < f.colorChannels; ++i) c[i] = Premultiplied<T>(c[i], a);
}

template class ImpastoOperation<unsigned char>;
template class ImpastoOperation<unsigned short>;
