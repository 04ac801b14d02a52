/*
 * Adjusts painted layers pixel by pixel, in integer and float steps whose truncation is part of
 * the result. The two medium-specific passes first turn premultiplied colours straight, then
 * rework coverage or colour and set straightAlpha, which ApplyPaperGrain reads to choose the
 * components it scales. BlendTowardSource stays premultiplied throughout. The gradient function is
 * separate: one pass measures and an optional second pass normalises by the maximum found. Row
 * loops share the same abort and progress handling.
 */
#include "paint/toolkit/photorealism.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "image/random_generator.h"
#include "paint/toolkit/layer_blend_detail.h"

namespace {

using layer_blend_detail::kFull;
using layer_blend_detail::ReportRow;
using layer_blend_detail::ToComponent;

// The rounding term of premultiplication and the overlay and soft-light
// threshold; 127, not 128, in 8 bits.
template <typename T>
constexpr int64_t kMid = 127;
template <>
constexpr int64_t kMid<unsigned short> = 16384;

constexpr float kQ15 = 1.0f / 32768.0f;

float Clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// Samples of an empty image or field read as 0 rather than outside it.
template <typename T>
const T* Zeros() {
  // Six entries cover a colour or alpha index of the pixel formats, and static storage keeps the
  // returned pointer valid.
  static const T zeros[6] = {};
  return zeros;
}

template <typename T>
const T* ReflectedPixel(const Image<T>& image, int x, int y) {
  const Rect& r = image.GetRect();
  if (r.IsEmpty()) return Zeros<T>();
  const Point p = r.ReflectPoint(Point{x, y});
  return image.PixelAddress(p.x, p.y);
}

template <typename T>
const T* ClampedPixel(const Image<T>& image, int x, int y) {
  const Rect& r = image.GetRect();
  if (r.IsEmpty()) return Zeros<T>();
  const Point p = r.ClampPoint(Point{x, y});
  return image.PixelAddress(p.x, p.y);
}

template <typename T>
T ReflectedSample(const SingleChannelImage<T>& field, int x, int y) {
  const Rect& r = field.GetRect();
  if (r.IsEmpty()) return T(0);
  const Point p = r.ReflectPoint(Point{x, y});
  return *field.PixelAddress(p.x, p.y);
}

// The weight of the blend toward the source: amount through the bias curve.
float BiasWeight(float amount, double bias) {
  // The clamp keeps k away from 0 and 1, where the curve breaks down: bias 0 with amount 0 would
  // divide 0 by 0.
  const float t = float(std::clamp(bias, 0.001, 0.999));
  const float d = 0.5f - t;
  // Unshaped; only a NaN amount is tamed, to "no pull".
  if (std::fabs(d) < 1e-5f) return amount == amount ? amount : 0.0f;
  // Single precision misses the curve's end point by one step for some biases.
  if (amount == 1.0f) return 1.0f;
  // The curve keeps 0 and 1 fixed and sends amount 0.5 to 1 - bias. With bias 0.25, k is 1.5 and
  // 1.5 - 0.75 gives 0.75, so a low bias strengthens the pull.
  const float k = 0.5f * (1.0f - t) / d;
  return Clamp01(k + ((k - 1.0f) * k) / ((1.0f - amount) - k));
}

// Straight colours from premultiplied ones; alpha 0 keeps its components.
template <typename T>
void Unpremultiply(T* p, const PixelFormat& f) {
  // Adding a / 2 rounds to nearest: 64 at alpha 128 becomes 128 in 8 bits. A colour larger than
  // its alpha is capped at full.
  const int64_t a = p[f.AlphaIndex()];
  if (a <= 0) return;
  const int first = f.FirstColorIndex();
  for (int i = first; i < first + f.colorChannels; ++i)
    p[i] = T(std::min<int64_t>(kFull<T>, (kFull<T> * p[i] + a / 2) / a));
}

// alpha x g, g the alpha of a grey or source pixel, in single precision.
template <typename T>
T ScaleByAlpha(T alpha, T g) {
  if constexpr (sizeof(T) == 1)
    return ToComponent<T>(float(alpha) * (float(g) / 255.0f));
  else
    return ToComponent<T>((float(alpha) * kQ15) * float(g));
}

}  // namespace

template <typename T>
void BlendTowardSource(Image<T>& image, const Image<T>& source, const Rect& area, float amount,
                       AbortTester* abort, ProgressUpdateSink* sink, double bias) {
  if (area.IsEmpty()) return;
  const float w = BiasWeight(amount, bias);
  const PixelFormat& f = image.format;
  const int alpha = f.AlphaIndex();
  const int first = f.FirstColorIndex();
  const int sourceFirst = source.format.FirstColorIndex();
  for (int y = area.top; y < area.bottom; ++y) {
    if (abort) abort->ThrowIfAborted();
    T* d = image.PixelAddress(area.left, y);
    for (int x = area.left; x < area.right; ++x, d += image.pixelStride) {
      // The source needs at least as many colour channels as the image, because the loop below
      // counts the image's.
      const T* s = ReflectedPixel(source, x, y) + sourceFirst;
      const int64_t a = d[alpha];
      for (int i = 0; i < f.colorChannels; ++i) {
        // Premultiplying by the image's alpha keeps the target at or below that alpha for source
        // samples in range. In 8 bits, 200 at alpha 128 gives 25727 / 255 = 100.
        const int64_t target = (s[i] * a + kMid<T>) / kFull<T>;
        T& c = d[first + i];
        // Truncating the step rounds it toward the current value: from 40 to a target of 100 at
        // weight 0.5 gives 70, but a difference of 1 moves nothing.
        c = ToComponent<T>(float(c) + std::trunc((float(target) - float(c)) * w));
      }
    }
    ReportRow(sink, area, y);
  }
}

template <typename T>
void ApplySketchPhotorealism(Image<T>& layer, const SingleChannelImage<unsigned short>& luminance,
                             const Image<T>& grey, AbortTester* abort, ProgressUpdateSink* sink, double amount) {
  const Rect& r = layer.GetRect();
  const PixelFormat& f = layer.format;
  const int alpha = f.AlphaIndex();
  const bool greyAlpha = grey.format.hasAlpha;
  const int greyAlphaIndex = grey.format.AlphaIndex();
  constexpr int64_t full = kFull<T>;
  for (int y = r.top; y < r.bottom; ++y) {
    if (abort) abort->ThrowIfAborted();
    T* p = layer.PixelAddress(r.left, y);
    for (int x = r.left; x < r.right; ++x, p += layer.pixelStride) {
      // Must come before alpha is rewritten, since the colours have to be divided by the alpha
      // they were multiplied with.
      Unpremultiply(p, f);
      const int64_t L = ReflectedSample(luminance, x, y);
      // Darkness on the component's own scale: a luminance of 8192 gives 191 in 8 bits and 24576
      // in 16. White gives 0 and so ends with no coverage.
      const int64_t u = sizeof(T) == 1 ? 255 - (255 * L + 16384) / 32768 : 32768 - L;
      const int64_t t = p[alpha];
      // An overlay of the coverage t, switched by the darkness u. In 8 bits, t = 200 and u = 191
      // give 255 - 7040 / 255 = 228.
      const int64_t v = u < kMid<T> ? (2 * u * t) / full : full - ((2 * full - 2 * u) * (full - t)) / full;
      // Continuing that example, h = trunc(143.25 + 57) = 200, A = 156 and B = 116.
      const int64_t h = int64_t(std::trunc(0.75 * double(u) + 0.25 * double(v)));
      const int64_t A = (t * h) / full;
      const int64_t B = (u * A) / full;
      // Amount chooses between coverage darkened once (A) and twice (B), so 0.5 gives 136 in the
      // example. Amount 0 still stores A, not the incoming alpha.
      p[alpha] = ToComponent<T>(double(B) * amount + double(A) * (1.0 - amount));
      if (greyAlpha) p[alpha] = ScaleByAlpha<T>(p[alpha], ClampedPixel(grey, x, y)[greyAlphaIndex]);
    }
    ReportRow(sink, r, y);
  }
  // Set only once every row is straight, so later passes treat colour and coverage separately.
  layer.format.straightAlpha = 1;
}

template <typename T>
void ApplyPencilPhotorealism(Image<T>& layer, const Image<T>& source, AbortTester* abort,
                             ProgressUpdateSink* sink, double amount) {
  const Rect& r = layer.GetRect();
  const PixelFormat& f = layer.format;
  const int alpha = f.AlphaIndex();
  const int first = f.FirstColorIndex();
  const int sourceFirst = source.format.FirstColorIndex();
  const bool sourceAlpha = source.format.hasAlpha;
  const int sourceAlphaIndex = source.format.AlphaIndex();
  constexpr int64_t full = kFull<T>;
  constexpr int64_t mid = kMid<T>;
  for (int y = r.top; y < r.bottom; ++y) {
    if (abort) abort->ThrowIfAborted();
    T* p = layer.PixelAddress(r.left, y);
    for (int x = r.left; x < r.right; ++x, p += layer.pixelStride) {
      const T* s = ClampedPixel(source, x, y);
      Unpremultiply(p, f);
      for (int i = 0; i < f.colorChannels; ++i) {
        const int64_t t = p[first + i];
        // The blend colour moves from the layer's own at amount 0 to the source's at amount 1.
        const int64_t m = ToComponent<T>(double(s[sourceFirst + i]) * amount + double(t) * (1.0 - amount));
        // The soft-light term, with its two halves meeting around mid. In 8 bits, t = 100 and m =
        // 150 give 227 * 150 / 255 = 133.
        const int64_t v = t < mid ? ((t + mid) * m) / full : full - ((full + mid - t) * (full - m)) / full;
        // The screen term, the lighter partner of v: the same inputs give 255 - 63 = 192.
        const int64_t e = full - ((full - t) * (full - m)) / full;
        // Moves v up to 30% of the way toward the screen term: (192 - 133) * 0.3 = 17.7 at amount
        // 1, so blended becomes 150.
        const float q = float(double(float(e - v)) * (0.3 * amount));
        const float blended = std::trunc(float(v) + q);
        // A quarter of the painted colour survives: 25 + 112.5 stores 137. Amount 0 is not
        // neutral, because m then equals t and 100 becomes 91.
        p[first + i] = ToComponent<T>(0.25f * float(t) + 0.75f * blended);
      }
      if (sourceAlpha) p[alpha] = ScaleByAlpha<T>(p[alpha], s[sourceAlphaIndex]);
    }
    ReportRow(sink, r, y);
  }
  layer.format.straightAlpha = 1;
}

namespace {

// The grain's draw at a pixel, in [0.5, 1): a hash of the place and the seed,
// so a tile sees the same grain wherever its layer starts and however the
// picture is cut into pieces.
float GrainDraw(int seed, int x, int y) {
  // The casts to 32 bits stop a negative y from sign-extending over the x half, so each pixel
  // position has its own key.
  const uint64_t h = HashedDraw(uint64_t(uint32_t(x)) << 32 | uint32_t(y), seed);
  // The top 24 bits convert to float exactly; the factor is 0.5 / 2^24.
  return 0.5f + float(h >> 40) * (0.5f / 16777216.0f);
}

}  // namespace

template <typename T>
void ApplyPaperGrain(Image<T>& image, const SingleChannelImage<T>& paper, float amount, int seed,
                     AbortTester* abort, ProgressUpdateSink* sink) {
  if (amount == 0.0f) return;
  const Rect& r = image.GetRect();
  const bool straight = image.format.straightAlpha != 0;
  const int alpha = image.format.AlphaIndex();
  const int channels = image.format.totalChannels;
  for (int y = r.top; y < r.bottom; ++y) {
    if (abort) abort->ThrowIfAborted();
    T* c = image.PixelAddress(r.left, y);
    const T* paperRow = paper.PixelAddress(r.left, y);
    for (int x = r.left; x < r.right; ++x, c += image.pixelStride, paperRow += paper.pixelStride) {
      const float g = GrainDraw(seed, x, y);
      const double p = sizeof(T) == 1 ? double(*paperRow) / 255.0 : double(*paperRow) * double(kQ15);
      // White paper (p = 1) gives factor 1 whatever the draw. Paper at 0.5 with draw 0.8 and
      // amount 1 gives 0.8 * -0.5 + 1 = 0.6.
      const double factor = double(g * amount) * (p - 1.0) + 1.0;
      if (straight) {
        c[alpha] = ToComponent<T>(double(c[alpha]) * factor);
      } else {
        // Premultiplied colours must shrink along with alpha, or the pixel would look brighter as
        // its coverage falls.
        for (int k = 0; k < channels; ++k) c[k] = ToComponent<T>(double(c[k]) * factor);
      }
    }
    ReportRow(sink, r, y);
  }
}

float ComputeMaskedGradientMagnitude(const SingleChannelImage<unsigned short>& grey,
                                     SingleChannelImage<float>& out, const Image<unsigned short>& weight,
                                     AbortTester* abort, ProgressUpdateSink* sink, float threshold,
                                     bool normalise) {
  const Rect& r = out.GetRect();
  if (r.IsEmpty()) return 0.0f;
  ProgressRange firstHalf(sink, 0.0, 0.5);
  ProgressRange secondHalf(sink, 0.5, 1.0);
  const Rect& greyRect = grey.GetRect();
  const bool weighted = weight.format.hasAlpha;
  const int weightAlpha = weight.format.AlphaIndex();
  auto value = [&](int x, int y) { return float(ReflectedSample(grey, x, y)) * kQ15; };

  float maximum = 0.0f;
  for (int y = r.top; y < r.bottom; ++y) {
    if (abort) abort->ThrowIfAborted();
    float* o = out.PixelAddress(r.left, y);
    for (int x = r.left; x < r.right; ++x, o += out.pixelStride) {
      float m = 0.0f;
      // An empty grey field has no gradient, and no centre to weight.
      if (!greyRect.IsEmpty()) {
        // The centre is mirrored first and its neighbours are taken around the mirrored place;
        // value() mirrors again where a neighbour crosses the edge.
        const Point c = greyRect.ReflectPoint(Point{x, y});
        // The difference is not halved, so a jump from 0 to 1 across the two neighbours counts as
        // 1, and both axes together can reach about 1.41.
        const float dx = value(c.x + 1, c.y) - value(c.x - 1, c.y);
        const float dy = value(c.x, c.y + 1) - value(c.x, c.y - 1);
        m = std::sqrt(dx * dx + dy * dy);
        if (weighted) m = m * float(ReflectedPixel(weight, c.x, c.y)[weightAlpha]) * kQ15;
      }
      *o = std::min(m, 1.0f);
      // The maximum keeps the unclamped magnitude while out holds the clamped one: with a maximum
      // of 1.25, a stored 1.0 normalises to 0.8.
      maximum = std::max(maximum, m);
    }
    ReportRow(sink ? &firstHalf : nullptr, r, y);
  }
  // A nearly flat field skips the division by a tiny maximum; out keeps its first-pass values.
  if (maximum < 1e-7f) return 0.0f;
  if (!normalise) return maximum;

  // The threshold applies to values before division: with threshold 0.2 and maximum 0.5, 0.2
  // becomes 0 and 0.3 becomes 0.6.
  for (int y = r.top; y < r.bottom; ++y) {
    if (abort) abort->ThrowIfAborted();
    float* o = out.PixelAddress(r.left, y);
    for (int x = r.left; x < r.right; ++x, o += out.pixelStride)
      *o = *o <= threshold ? 0.0f : std::min(*o / maximum, 1.0f);
    ReportRow(sink ? &secondHalf : nullptr, r, y);
  }
  return maximum;
}

// The template bodies live here, so other sources can link only the types instantiated below. A
// further component type also needs its own kMid, or it inherits 127.
#define DAUBERY_PHOTOREALISM(T)                                                                                 \
  template void BlendTowardSource<T>(Image<T>&, const Image<T>&, const Rect&, float, AbortTester*,              \
                                     ProgressUpdateSink*, double);                                              \
  template void ApplySketchPhotorealism<T>(Image<T>&, const SingleChannelImage<unsigned short>&, const Image<T>&, \
                                           AbortTester*, ProgressUpdateSink*, double);                          \
  template void ApplyPencilPhotorealism<T>(Image<T>&, const Image<T>&, AbortTester*, ProgressUpdateSink*,       \
                                           double);                                                             \
  template void ApplyPaperGrain<T>(Image<T>&, const SingleChannelImage<T>&, float, int, AbortTester*,           \
                                   ProgressUpdateSink*);

DAUBERY_PHOTOREALISM(unsigned char)
DAUBERY_PHOTOREALISM(unsigned short)
