/*
 * Paints textured watercolour pixels in two phases: DrawSpan samples the brush texture and queues
 * the pixels whose sample has alpha, and PaintPending later works out their paint and lays it in
 * queue order. The queue is emptied when a polygon finishes, when the colour changes, when a run
 * does not fit and before the base DrawSpan takes over. SetColor caches the colour terms the queue
 * is painted with. The same arithmetic stands in DrawPixel, the scalar loop and the AVX2 kernel,
 * so a change of rounding or order has to be made in all three.
 */
#include "media/watercolor/watercolor_operation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "image/bit_depth.h"
#include "image/random_generator.h"
#include "image/render_exception.h"
#include "paint/toolkit/brush_body.h"
#include "paint/toolkit/brush_stamp_texture.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define DAUBERY_WATERCOLOR_AVX2 1
// Lets a single function use AVX2 while the rest of the file keeps the build's baseline;
// UseWideSpans must confirm the processor before such a function is called.
#define DAUBERY_TARGET_AVX2 __attribute__((target("avx2")))
#endif

namespace {

// Grey plus a trailing premultiplied alpha: channel 0 is the grain and channel 1 the alpha, the
// layout GrainScale, SampleAt and DrawPixel index directly.
PixelFormat WatercolorTextureFormat() { return PixelFormat(kColorModelGray, 1, true, 0, 1); }

// Texture side for a brush size: at least one texel, at most what 16.16
// positions address. NaN gives 1.
int TextureSide(float size) {
  const float side = std::ceil(size);
  // The negated test also catches NaN, which fails every comparison, so it never reaches the int
  // cast. A size of 12.3 gives 13.
  if (!(side >= 1.0f)) return 1;
  return side <= 32767.0f ? int(side) : 32767;
}

// Maps a paper value to a fraction whose 1.0 is 255 in 8 bits and 32768, not 65535, in 16 bits.
template <typename T>
double PaperFraction(T value);
template <>
double PaperFraction<unsigned char>(unsigned char value) {
  return double(value) / 255.0;
}
template <>
double PaperFraction<unsigned short>(unsigned short value) {
  return double(value) * (1.0 / 32768.0);
}

// 1 / the alpha-weighted mean of the un-premultiplied grain; 1 for a
// texture without alpha.
double GrainScale(const Image<unsigned short>& texture) {
  // The stored grain is already multiplied by alpha, so the plain sums give the weighted mean as
  // value / alpha. Texels (8192, 16384) and (8192, 8192) sum to 16384 and 24576: a mean of 2/3 and
  // a scale of 1.5.
  const Rect& r = texture.GetRect();
  double value = 0.0, alpha = 0.0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const unsigned short* t = texture.PixelAddress(x, y);
      value += double(t[0]);
      alpha += double(t[1]);
    }
  return value > 0.0 && alpha > 0.0 ? alpha / value : 1.0;
}

// The paper's terms for a paper fraction e and paper amount d: how far the
// colour spreads about its grey (k) and what is left of the alpha.
struct PaperTerms {
  double k;
  double alphaFactor;
};
PaperTerms PaperTermsOf(double e, double d) {
  // With d = 0.5, paper at e = 0 gives spread 0.5, k 1.25 and alpha factor 0.75; at e = 1 they are
  // 1, 1.5 and 0.5. With d = 0 the paper has no effect, as both terms are 1.
  const double spread = e + (1.0 - d) * (1.0 - e);
  return PaperTerms{1.0 + d * spread, std::clamp(1.0 - d * spread, 0.0, 1.0)};
}

// What a run of DrawSpan reads besides its pixels.
template <typename T>
struct SpanSetup {
  // DrawSpan fills the texture, its bounds and its steps for SampleAt; the fields from d onwards
  // are filled by PaintPending. Neither sets the other's half.
  const Image<unsigned short>* texture = nullptr;
  int right = 0, bottom = 0;
  // Inclusive 16.16 limits for the sample position.
  int64_t xLow = 0, xHigh = 0, yLow = 0, yHigh = 0;
  ptrdiff_t rightStep = 0, belowStep = 0, diagonalStep = 0;
  double d = 0.0;
  const double* paperTable = nullptr;  // 8-bit: k and alpha factor per value
  int first = 0, alphaIndex = 0, shared = 0;
  bool hasAlpha = false;
  double grain = 1.0;
  double mean = 0.0;
  const double* offset = nullptr;
  int64_t colorAlpha = 0;
  double coverage = 0.0;
};

// Both values are in the texture's Q15 scale, with the grain still premultiplied by the alpha.
struct SpanSample {
  unsigned short grain = 0;
  unsigned short alpha = 0;
};

// The texture's bilinear sample at a 16.16 position truncated to 32 bits,
// as Image::SampleBilinearFixed takes it; false where its alpha is 0.
template <typename T>
inline bool SampleAt(const SpanSetup<T>& s, int64_t u, int64_t v, SpanSample& out) {
  const int64_t px = std::clamp<int64_t>(int32_t(u), s.xLow, s.xHigh);
  const int64_t py = std::clamp<int64_t>(int32_t(v), s.yLow, s.yHigh);
  const int ix = int(px >> 16), iy = int(py >> 16);
  const int64_t fx = px - int64_t(ix) * 65536, fy = py - int64_t(iy) * 65536;
  const unsigned short* p00 = s.texture->PixelAddress(ix, iy);
  // In the last column or row the missing neighbour is replaced by the nearest texel held, so no
  // address outside the texture is read.
  const bool hasRight = ix + 1 < s.right, hasBelow = iy + 1 < s.bottom;
  const unsigned short* p10 = hasRight ? p00 + s.rightStep : p00;
  const unsigned short* p01 = hasBelow ? p00 + s.belowStep : p00;
  const unsigned short* p11 = hasBelow ? (hasRight ? p00 + s.diagonalStep : p01) : p10;
  // The four weights are truncated and sum to at most 65536, so a weighted sum of 16-bit texels
  // stays below 2^32. At fx = fy = 32768 each weight is 16384.
  const uint32_t w00 = uint32_t(((65536 - fx) * (65536 - fy)) >> 16);
  const uint32_t w10 = uint32_t(((65536 - fy) * fx) >> 16);
  const uint32_t w01 = uint32_t(((65536 - fx) * fy) >> 16);
  const uint32_t w11 = uint32_t((fx * fy) >> 16);
  out.alpha = static_cast<unsigned short>((w00 * p00[1] + w01 * p01[1] + w10 * p10[1] + w11 * p11[1]) >> 16);
  // Dropping empty samples here is what allows the painting code to divide the grain by the alpha
  // without a test.
  if (out.alpha == 0) return false;
  out.grain = static_cast<unsigned short>((w00 * p00[0] + w01 * p01[0] + w10 * p10[0] + w11 * p11[0]) >> 16);
  return true;
}

// In 8 bits the table must be set before this is called: paper value p has k at 2p and the alpha
// factor at 2p + 1. In 16 bits the terms are computed for each pixel and the table stays null.
template <typename T>
inline PaperTerms PaperTermsAt(const SpanSetup<T>& s, T paperValue) {
  if constexpr (sizeof(T) == 1)
    return PaperTerms{s.paperTable[2 * size_t(paperValue)], s.paperTable[2 * size_t(paperValue) + 1]};
  else
    return PaperTermsOf(PaperFraction<T>(paperValue), s.d);
}

// The premultiplied over of one pixel: each colour gains its add, and all
// lose w / full of what they held.
template <typename T>
inline void LayOver(const SpanSetup<T>& s, T* out, const int64_t* adds, int64_t w) {
  // In 8 bits, a colour of 200 with an add of 50 and w = 100 becomes 200 + 50 - 78 = 172, since
  // 20000 / 255 truncates to 78. An alpha of 128 becomes 128 + 100 - 50 = 178. The clamp holds the
  // result within the channel.
  constexpr int64_t full = kChannelFull<T>;
  const int64_t ta = s.hasAlpha ? int64_t(out[s.alphaIndex]) : 0;
  for (int c = 0; c < s.shared; ++c) {
    T& o = out[s.first + c];
    o = static_cast<T>(std::clamp<int64_t>(int64_t(o) + adds[c] - int64_t(o) * w / full, 0, full));
  }
  if (s.hasAlpha) out[s.alphaIndex] = static_cast<T>(std::clamp<int64_t>(ta + w - ta * w / full, 0, full));
}

#if defined(DAUBERY_WATERCOLOR_AVX2)
// Whether the wide kernel runs where the processor has AVX2; the scalar
// loop beside it paints the same bytes.
bool wideSpansEnabled = true;

// The processor is asked once, while the switch is read on every call, so SetWatercolorWideSpans
// takes effect from the next batch.
bool UseWideSpans() {
  static const bool available = __builtin_cpu_supports("avx2");
  return available && wideSpansEnabled;
}

// The wide kernel truncates through 32-bit integers: exact while every
// product stays far inside their range, which a paper amount in 0..1 and a
// finite grain guarantee.
template <typename T>
bool WideSpanFits(const SpanSetup<T>& s) {
  // A NaN paper amount fails the first two comparisons and so goes to the scalar loop as well.
  return s.d >= 0.0 && s.d <= 1.0 && std::isfinite(s.grain) && std::fabs(s.grain) < 1.0e4;
}

// Four pixels at a time: the double arithmetic of the scalar loop lane by
// lane (the same operations in the same order, never contracted), then the
// over in the pixels' order. Returns how many pixels it painted.
template <typename T, typename Pending>
DAUBERY_TARGET_AVX2 size_t PaintWide(const SpanSetup<T>& s, const Pending* pixels, size_t count) {
  const __m256d q15 = _mm256_set1_pd(32768.0), zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0);
  const __m256d full = _mm256_set1_pd(double(kChannelFull<T>)), grain = _mm256_set1_pd(s.grain);
  const __m256d coverage = _mm256_set1_pd(s.coverage), colorAlpha = _mm256_set1_pd(double(s.colorAlpha));
  const __m256d mean = _mm256_set1_pd(s.mean);
  size_t i = 0;
  // Only whole groups of four are taken. For 10 pending pixels this paints 8 and returns 8, and
  // the caller's scalar loop finishes the last two.
  for (; i + 4 <= count; i += 4) {
    const Pending* p = pixels + i;
    // The set intrinsic takes its highest lane first, so the pixels are listed backwards to put
    // p[0] in lane 0. No alpha is 0 here, because SampleAt rejected those samples.
    const __m256d a = _mm256_div_pd(_mm256_set_pd(p[3].alpha, p[2].alpha, p[1].alpha, p[0].alpha), q15);
    const __m256d grains = _mm256_set_pd(p[3].grain, p[2].grain, p[1].grain, p[0].grain);
    __m256d value = _mm256_div_pd(_mm256_div_pd(grains, q15), a);
    value = _mm256_mul_pd(_mm256_min_pd(_mm256_max_pd(value, zero), one), grain);
    PaperTerms terms[4];
    // Paper values lie at unrelated addresses, so the terms are fetched lane by lane through the
    // same helper as the scalar loop.
    for (int lane = 0; lane < 4; ++lane) terms[lane] = PaperTermsAt(s, *p[lane].paper);
    const __m256d factors =
        _mm256_set_pd(terms[3].alphaFactor, terms[2].alphaFactor, terms[1].alphaFactor, terms[0].alphaFactor);
    const __m256d alpha = _mm256_mul_pd(a, factors);
    const __m256d laneCoverage = _mm256_mul_pd(alpha, coverage);
    alignas(16) int32_t ws[4];
    // The conversion truncates toward zero, like the int64_t cast that forms w in the scalar loop;
    // a rounding conversion would change bytes.
    _mm_store_si128(reinterpret_cast<__m128i*>(ws), _mm256_cvttpd_epi32(_mm256_mul_pd(alpha, colorAlpha)));
    const __m256d k = _mm256_set_pd(terms[3].k, terms[2].k, terms[1].k, terms[0].k);
    // Five rows match the five offsets that ColorTerms can hold.
    alignas(16) int32_t adds[5][4];
    for (int c = 0; c < s.shared; ++c) {
      const __m256d spread = _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(s.offset[c]), k), mean);
      // Going to integers and back stands in for std::trunc; the range check in WideSpanFits keeps
      // the value within 32 bits.
      const __m256d spreadColor = _mm256_cvtepi32_pd(_mm256_cvttpd_epi32(spread));
      const __m256d x = _mm256_min_pd(_mm256_max_pd(_mm256_mul_pd(spreadColor, value), zero), full);
      _mm_store_si128(reinterpret_cast<__m128i*>(adds[c]), _mm256_cvttpd_epi32(_mm256_mul_pd(x, laneCoverage)));
    }
    // The over stays scalar and in order: if two lanes name the same target pixel, the second has
    // to read what the first wrote.
    for (int lane = 0; lane < 4; ++lane) {
      int64_t laneAdds[5];
      for (int c = 0; c < s.shared; ++c) laneAdds[c] = adds[c][lane];
      LayOver(s, p[lane].out, laneAdds, int64_t(ws[lane]));
    }
  }
  return i;
}
#endif

}  // namespace

// Returning the previous setting lets a caller restore it afterwards. Where the kernel is not
// compiled in, the call changes nothing and returns false.
bool SetWatercolorWideSpans(bool enabled) {
#if defined(DAUBERY_WATERCOLOR_AVX2)
  const bool previous = wideSpansEnabled;
  wideSpansEnabled = enabled;
  return previous;
#else
  (void)enabled;
  return false;
#endif
}

// Only the addresses are kept, so both images must outlive the operation.
template <typename T>
WatercolorOperation<T>::WatercolorOperation(Image<T>& image, const SingleChannelImage<T>& paperTile)
    : target(&image), paper(&paperTile) {}

template <typename T>
void WatercolorOperation<T>::SetColor(const Pixel<T>& source) {
  // Queued pixels hold no colour of their own and are painted from colorTerms_, so they have to be
  // laid before the terms change.
  PaintPending();
  constexpr int64_t full = kChannelFull<T>;
  const PixelFormat& in = source.format;
  strokeColor.format = PixelFormat(in.colorModel, in.colorChannels, true, in.straightAlpha, in.alphaLast);
  // The pixel data points at the operation's own components, so nothing refers to source after the
  // call.
  strokeColor.data = strokeColor.components;
  const int alphaIndex = strokeColor.format.AlphaIndex();
  const int first = strokeColor.format.FirstColorIndex();
  const int inFirst = in.FirstColorIndex();
  for (int c = 0; c < in.colorChannels && first + c < 6; ++c)
    strokeColor.components[first + c] = source.data[inFirst + c];
  strokeColor.components[alphaIndex] = in.hasAlpha ? source.data[in.AlphaIndex()] : static_cast<T>(full);
  // Divides by the alpha with rounding: in 8 bits, 64 under alpha 128 becomes (64 * 255 + 64) /
  // 128 = 128. A component above its alpha is capped at full, and with alpha 0 the components stay
  // as they are.
  if (in.hasAlpha && !in.straightAlpha) {
    const int64_t a = strokeColor.components[alphaIndex];
    if (a > 0)
      for (int c = 0; c < in.colorChannels && first + c < 6; ++c)
        strokeColor.components[first + c] =
            static_cast<T>(std::min<int64_t>(full, (int64_t(strokeColor.components[first + c]) * full + a / 2) / a));
  }
  strokeColor.format.straightAlpha = 1;

  ColorTerms& terms = colorTerms_;
  const int colors = std::min(strokeColor.format.colorChannels, 5);
  float sum = 0.0f;
  for (int c = 0; c < colors; ++c) sum += float(strokeColor.components[first + c]);
  terms.colors = colors;
  // The mean is truncated to a whole number, as in DrawPixel. For 200, 100, 50 it is 116 rather
  // than 116.67, which makes the offsets 84, -16 and -66.
  terms.mean = double(int64_t(double(sum) / double(colors > 0 ? colors : 1)));
  for (int c = 0; c < colors; ++c) terms.offset[c] = double(strokeColor.components[first + c]) - terms.mean;
  terms.alpha = strokeColor.components[alphaIndex];
  terms.coverage = double(terms.alpha) / double(full);
  // Until this is set, DrawSpan hands its runs to the base class.
  terms.ready = true;
}

// Lays one pixel at once, without the queue, working out the colour and paper terms afresh from
// strokeColor and paperAmount.
template <typename T>
void WatercolorOperation<T>::DrawPixel(const Point& texturePosition, const Point& pixel) {
  constexpr int64_t full = kChannelFull<T>;
  const int32_t position[2] = {texturePosition.x, texturePosition.y};
  this->texture->SampleBilinearFixed(position, this->sample);
  const double q = double(this->sample.data[1]);
  // An empty sample paints nothing, and the division by a below relies on this return.
  if (q == 0.0) return;
  const double a = q / 32768.0;
  // Dividing by a undoes the premultiplication. The clamp comes before the grain scale, so v may
  // exceed 1 where the texture is lighter than its mean.
  const double v = std::clamp(double(this->sample.data[0]) / 32768.0 / a, 0.0, 1.0) * grainScale;

  const double d = paperAmount;
  const double e = PaperFraction<T>(*paper->PixelAddress(pixel.x, pixel.y));
  const double spread = e + (1.0 - d) * (1.0 - e);
  const double k = 1.0 + d * spread;

  const PixelFormat& cf = strokeColor.format;
  const int first = cf.FirstColorIndex();
  const int colors = std::min(cf.colorChannels, 5);
  const int64_t colorAlpha = strokeColor.components[cf.AlphaIndex()];
  float sum = 0.0f;
  for (int c = 0; c < colors; ++c) sum += float(strokeColor.components[first + c]);
  const double mean = double(int64_t(double(sum) / double(colors > 0 ? colors : 1)));
  const double alpha = a * std::clamp(1.0 - d * spread, 0.0, 1.0);
  const double s = alpha * (double(colorAlpha) / double(full));

  const PixelFormat& tf = target->format;
  T* t = target->PixelAddress(pixel.x, pixel.y);
  const int targetFirst = tf.FirstColorIndex();
  const int targetAlpha = tf.AlphaIndex();
  const int64_t w = int64_t(alpha * double(colorAlpha));
  const int64_t ta = tf.hasAlpha ? int64_t(t[targetAlpha]) : 0;
  const int shared = std::min(colors, tf.colorChannels);
  for (int c = 0; c < shared; ++c) {
    // The paper spreads the colour about its grey; a fixed darkening here
    // would leave a full wash darker than the photo it glazes.
    const double spreadColor = std::trunc((double(strokeColor.components[first + c]) - mean) * k + mean);
    // Opaque 8-bit 200, 100, 50 with mean 116, k = 1.25, a full sample with v = 1 and alpha factor
    // 0.75 spreads to 221, 96 and 33, adds 165, 72 and 24, and has w = 191.
    const int64_t value = int64_t(std::clamp(spreadColor * v, 0.0, double(full)) * s);
    T& out = t[targetFirst + c];
    out = static_cast<T>(std::clamp<int64_t>(int64_t(out) + value - int64_t(out) * w / full, 0, full));
  }
  if (tf.hasAlpha) t[targetAlpha] = static_cast<T>(std::clamp<int64_t>(ta + w - ta * w / full, 0, full));
}

template <typename T>
void WatercolorOperation<T>::DrawSpan(int32_t y, int32_t xBegin, int32_t xEnd, int64_t u, int64_t v, int64_t su,
                                      int64_t sv) {
  if (xBegin >= xEnd) return;
  const Image<unsigned short>& texture = *this->texture;
  // The fallback serves an operation without cached colour terms or a texture that is not grain
  // plus alpha. Queued pixels are laid first so that they stay beneath what the base class paints.
  if (!colorTerms_.ready || texture.format.totalChannels != 2) {
    PaintPending();
    IRasterizerOperation::DrawSpan(y, xBegin, xEnd, u, v, su, sv);
    return;
  }
  SpanSetup<T> setup;
  const Rect& r = texture.GetRect();
  setup.texture = &texture;
  setup.right = r.right;
  setup.bottom = r.bottom;
  // Stopping 50 units short of the far edge keeps the whole part inside the texture: for 13 texels
  // the limit is 851918, whose whole part is 12.
  setup.xLow = int64_t(r.left) * 65536, setup.xHigh = int64_t(r.right) * 65536 - 50;
  setup.yLow = int64_t(r.top) * 65536, setup.yHigh = int64_t(r.bottom) * 65536 - 50;
  setup.rightStep = texture.pixelStride, setup.belowStep = texture.rowStride;
  setup.diagonalStep = texture.diagonalStride;

  const size_t length = size_t(int64_t(xEnd) - xBegin);
  std::vector<PendingPixel>& pending = *pending_;
  // A run that does not fit first empties the queue, and the buffer grows only when the run alone
  // is longer than it. With 4000 of 4096 slots used, a run of 200 paints the 4000 and then starts
  // at slot 0. Painting early keeps the order, so the result is the same.
  if (pendingCount_ + length > pending.size()) {
    PaintPending();
    if (length > pending.size()) pending.resize(std::max<size_t>(length, 4096));
  }
  // The buffer may be shared but the count belongs to this operation, so another operation must
  // not draw before this one's queue is laid.
  PendingPixel* next = pending.data() + pendingCount_;
  T* out = target->PixelAddress(xBegin, y);
  const T* paperPixel = paper->PixelAddress(xBegin, y);
  const ptrdiff_t outStep = target->pixelStride, paperStep = paper->pixelStride;
  for (int32_t x = xBegin; x < xEnd; ++x, out += outStep, paperPixel += paperStep, u += su, v += sv) {
    SpanSample sample;
    if (!SampleAt(setup, u, v, sample)) continue;
    // The layer and the paper are far larger than the caches: their lines
    // are fetched while the rest of the polygon is sampled.
    __builtin_prefetch(out, 1);
    __builtin_prefetch(paperPixel, 0);
    // Addresses are queued, not values: the target and paper must stay in place until
    // PaintPending, which reads the target as the earlier pixels left it.
    next->out = out;
    next->paper = paperPixel;
    next->alpha = double(sample.alpha);
    next->grain = double(sample.grain);
    ++next;
  }
  // Skipped samples took no slot, so the count comes from the write position and not from the
  // run's length.
  pendingCount_ = size_t(next - pending.data());
}

template <typename T>
void WatercolorOperation<T>::FinishPolygon() {
  // The last pixels of a polygon reach the target only through this call.
  PaintPending();
}

template <typename T>
void WatercolorOperation<T>::PaintPending() {
  // An empty queue returns at once, so callers need not check before flushing.
  if (pendingCount_ == 0) return;
  const ColorTerms& color = colorTerms_;
  SpanSetup<T> setup;
  setup.d = paperAmount;
  if constexpr (sizeof(T) == 1) {
    // The table depends only on the paper amount, so it is kept across colours and polygons and
    // rebuilt when the amount differs.
    if (paperTerms_.empty() || !(paperTermsAmount_ == setup.d)) {
      paperTerms_.resize(512);
      for (int p = 0; p < 256; ++p) {
        const PaperTerms t = PaperTermsOf(PaperFraction<T>(T(p)), setup.d);
        paperTerms_[size_t(2 * p)] = t.k;
        paperTerms_[size_t(2 * p + 1)] = t.alphaFactor;
      }
      paperTermsAmount_ = setup.d;
    }
    setup.paperTable = paperTerms_.data();
  }
  const PixelFormat& tf = target->format;
  setup.first = tf.FirstColorIndex();
  setup.alphaIndex = tf.AlphaIndex();
  setup.hasAlpha = tf.hasAlpha;
  // Channels beyond those the colour and the target have in common gain no paint.
  setup.shared = std::min(color.colors, tf.colorChannels);
  setup.grain = grainScale;
  setup.mean = color.mean;
  setup.offset = color.offset;
  setup.colorAlpha = color.alpha;
  setup.coverage = color.coverage;
  size_t i = 0;
#if defined(DAUBERY_WATERCOLOR_AVX2)
  if (UseWideSpans() && WideSpanFits(setup)) i = PaintWide<T>(setup, pending_->data(), pendingCount_);
#endif
  // Continues at the first pixel the wide kernel left, or at 0 when it did not run.
  for (; i < pendingCount_; ++i) {
    const PendingPixel& p = (*pending_)[i];
    const PaperTerms terms = PaperTermsAt(setup, *p.paper);
    const double a = p.alpha / 32768.0;
    const double value = std::clamp(p.grain / 32768.0 / a, 0.0, 1.0) * setup.grain;
    const double alpha = a * terms.alphaFactor;
    const double coverage = alpha * setup.coverage;
    const int64_t w = int64_t(alpha * double(setup.colorAlpha));
    int64_t adds[5];
    for (int c = 0; c < setup.shared; ++c) {
      const double spreadColor = std::trunc(setup.offset[c] * terms.k + setup.mean);
      adds[c] = int64_t(std::clamp(spreadColor * value, 0.0, double(kChannelFull<T>)) * coverage);
    }
    LayOver(setup, p.out, adds, w);
  }
  // Only the count is reset; the buffer keeps its size for the next polygon.
  pendingCount_ = 0;
}

template <typename T>
void BuildWatercolorOperations(Image<T>& target, const SingleChannelImage<T>& paper, RasterOperationList& out,
                               int count, float size, double pressure, double paperAmount, int seed,
                               const BrushImageList& images) {
  // Both checks come before out is cleared, so a failed call leaves the caller's list untouched.
  if (images.empty()) throw RenderException("no brush images for the watercolour operations");
  for (const auto& image : images)
    if (!image) throw RenderException("missing watercolour brush image");
  out.clear();
  const int side = TextureSide(size);
  const Rect textureRect(0, 0, side, side);
  BrushImageList bodies;
  // Each image is prepared once here, however many operations reuse it.
  for (const auto& image : images) bodies.push_back(BrushBody(image));
  RandomGenerator random(seed);
  std::shared_ptr<WatercolorOperation<T>> first;
  for (int i = 0; i < count; ++i) {
    const Image<unsigned char>& brush = *bodies[size_t(i) % bodies.size()];
    auto op = std::make_shared<WatercolorOperation<T>>(target, paper);
    // Each operation takes three draws in a fixed order. Adding, removing or moving one changes
    // the look of the operations for every existing seed.
    op->paperAmount = paperAmount * random.NextDouble(0.25, 1.0);
    op->texture = std::make_shared<Image<unsigned short>>(WatercolorTextureFormat(), textureRect);
    op->sample = Pixel<unsigned short>(op->texture->format);
    const double strength = random.NextDouble(0.75, 1.0);
    const double grain = random.NextDouble(0.5);
    BuildBrushTexture<T>(brush, *op->texture, pressure * strength, grain);
    // Has to follow BuildBrushTexture, because it averages the texels just written.
    op->grainScale = GrainScale(*op->texture);
    // All later operations join the first one's buffer, which holds only while they draw one
    // polygon at a time.
    if (first) op->ShareSpanBuffer(*first);
    else first = op;
    out.push_back(std::move(op));
  }
}

// The header declares these instantiations extern, so another channel type needs a line in both
// places.
template class WatercolorOperation<unsigned char>;
template class WatercolorOperation<unsigned short>;
template void BuildWatercolorOperations<unsigned char>(Image<unsigned char>&, const SingleChannelImage<unsigned char>&,
                                                       RasterOperationList&, int, float, double, double, int,
                                                       const BrushImageList&);
template void BuildWatercolorOperations<unsigned short>(Image<unsigned short>&,
                                                        const SingleChannelImage<unsigned short>&,
                                                        RasterOperationList&, int, float, double, double, int,
                                                        const BrushImageList&);
