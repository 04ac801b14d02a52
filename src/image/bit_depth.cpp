#include "image/bit_depth.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "image/over_blend_table.h"

namespace {

// To8Bit over a run of samples: 32 at a time with AVX2 where the processor
// has it, then 16 at a time with SSE2, then one by one, all exact:
// (c * 255 + 16384) >> 15 is (c * 510 + 32768) >> 16, the high half of the
// product plus bit 15 of its low half; above 32768 that exceeds 255 and the
// saturating pack clamps it. The 256-bit pack works per 128-bit half, so its
// quarters are put back in order.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target("avx2"))) inline __m256i Convert32Avx2(const unsigned short* s) {
  const __m256i k510 = _mm256_set1_epi16(510);
  const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 16));
  const __m256i va =
      _mm256_add_epi16(_mm256_mulhi_epu16(a, k510), _mm256_srli_epi16(_mm256_mullo_epi16(a, k510), 15));
  const __m256i vb =
      _mm256_add_epi16(_mm256_mulhi_epu16(b, k510), _mm256_srli_epi16(_mm256_mullo_epi16(b, k510), 15));
  return _mm256_permute4x64_epi64(_mm256_packus_epi16(va, vb), 0xD8);
}

// `stream`: the rows are written past the caches (the destination is larger
// than they are), after one ordinary block that brings d to a 32-byte boundary.
__attribute__((target("avx2"))) ptrdiff_t ConvertSamplesAvx2(const unsigned short* __restrict s,
                                                             unsigned char* __restrict d, ptrdiff_t count,
                                                             bool stream) {
  ptrdiff_t i = 0;
  if (stream && count >= 64) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), Convert32Avx2(s));
    i = 32 - ptrdiff_t(reinterpret_cast<uintptr_t>(d) % 32);
    for (; i + 32 <= count; i += 32) _mm256_stream_si256(reinterpret_cast<__m256i*>(d + i), Convert32Avx2(s + i));
    return i;
  }
  for (; i + 32 <= count; i += 32) _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), Convert32Avx2(s + i));
  return i;
}
#endif

void ConvertSamples(const unsigned short* __restrict s, unsigned char* __restrict d, ptrdiff_t count,
                    bool stream) {
  ptrdiff_t i = 0;
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) i = ConvertSamplesAvx2(s, d, count, stream);
#else
  (void)stream;
#endif
#if defined(__SSE2__)
  const __m128i k510 = _mm_set1_epi16(510);
  auto convert8 = [k510](__m128i c) {
    return _mm_add_epi16(_mm_mulhi_epu16(c, k510), _mm_srli_epi16(_mm_mullo_epi16(c, k510), 15));
  };
  for (; i + 16 <= count; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(convert8(a), convert8(b)));
  }
#endif
  for (; i < count; ++i) d[i] = To8Bit(s[i]);
}

// Destinations from this size on are streamed: bigger than half of a usual
// last-level cache, they would only push the source out of it.
constexpr ptrdiff_t kStreamBytes = ptrdiff_t(16) << 20;

// Both images hold pixels of the source's total channel count, stored without
// gaps, so a row is one run of samples.
void ConvertRows(const Image<unsigned short>& source, Image<unsigned char>& destination,
                 const Rect& area) {
  if (area.IsEmpty()) return;
  const ptrdiff_t samples = ptrdiff_t(area.Width()) * source.format.totalChannels;
  const bool stream = samples * area.Height() >= kStreamBytes;
  for (int y = area.top; y < area.bottom; ++y) {
    const unsigned short* s = source.PixelAddress(area.left, y);
    unsigned char* d = destination.PixelAddress(area.left, y);
    ConvertSamples(s, d, samples, stream);
  }
#if defined(__SSE2__)
  if (stream) _mm_sfence();  // streamed stores are seen by other threads only after this
#endif
}

struct AlphaLayout {
  int firstColor;
  int alpha;  // -1: no alpha sample
};

AlphaLayout LayoutOf(const PixelFormat& f) {
  return AlphaLayout{f.FirstColorIndex(), f.hasAlpha ? f.AlphaIndex() : -1};
}

// Steps of the straight-over formula in integer arithmetic, for any scale.
// Alphas are clamped to the scale so out-of-range data cannot overflow.
template <typename T, int kScale>
void CompositeByFormula(const Rect& area, const Image<T>& top, const Image<T>& bottom,
                        Image<T>& output) {
  const AlphaLayout t = LayoutOf(top.format), b = LayoutOf(bottom.format),
                    o = LayoutOf(output.format);
  const int n = output.format.colorChannels;
  for (int y = area.top; y < area.bottom; ++y) {
    const T* tp = top.PixelAddress(area.left, y);
    const T* bp = bottom.PixelAddress(area.left, y);
    T* op = output.PixelAddress(area.left, y);
    for (int x = area.left; x < area.right;
         ++x, tp += top.pixelStride, bp += bottom.pixelStride, op += output.pixelStride) {
      const uint32_t a1 = t.alpha < 0 ? kScale : std::min<uint32_t>(tp[t.alpha], kScale);
      if (b.alpha >= 0) {
        const uint32_t a2 = std::min<uint32_t>(bp[b.alpha], kScale);
        const uint32_t j = a2 * (kScale - a1) / kScale;
        const uint32_t i = a1 + j;
        if (i != 0) {
          for (int k = 0; k < n; ++k)
            op[o.firstColor + k] =
                static_cast<T>((j * bp[b.firstColor + k] + a1 * tp[t.firstColor + k]) / i);
        }
        op[o.alpha] = static_cast<T>(i);
      } else {
        for (int k = 0; k < n; ++k) {
          const int bv = bp[b.firstColor + k];
          const int delta = int(tp[t.firstColor + k]) - bv;
          op[o.firstColor + k] = static_cast<T>(bv + delta * int(a1) / kScale);
        }
      }
    }
  }
}

// The same results as the formula, with the two alpha-only divisions taken
// from the blend table and the fully opaque or transparent top copied.
void Composite8Bit(const Rect& area, const Image<unsigned char>& top,
                   const Image<unsigned char>& bottom, Image<unsigned char>& output) {
  const OverBlendTable& table = OverBlendTable::Get();
  const AlphaLayout t = LayoutOf(top.format), b = LayoutOf(bottom.format),
                    o = LayoutOf(output.format);
  const int n = output.format.colorChannels;
  for (int y = area.top; y < area.bottom; ++y) {
    const unsigned char* tp = top.PixelAddress(area.left, y);
    const unsigned char* bp = bottom.PixelAddress(area.left, y);
    unsigned char* op = output.PixelAddress(area.left, y);
    for (int x = area.left; x < area.right;
         ++x, tp += top.pixelStride, bp += bottom.pixelStride, op += output.pixelStride) {
      const int a1 = t.alpha < 0 ? 255 : tp[t.alpha];
      const unsigned char* tc = tp + t.firstColor;
      const unsigned char* bc = bp + b.firstColor;
      unsigned char* oc = op + o.firstColor;
      if (a1 == 255) {
        for (int k = 0; k < n; ++k) oc[k] = tc[k];
        if (b.alpha >= 0) op[o.alpha] = 255;
      } else if (b.alpha >= 0) {
        const int a2 = bp[b.alpha];
        if (a1 == 0) {
          if (a2 != 0) {
            for (int k = 0; k < n; ++k) oc[k] = bc[k];
          }
          op[o.alpha] = static_cast<unsigned char>(a2);
        } else {
          const OverBlendTable::Entry& e = table[a1][a2];
          const int j = e.bottom, i = e.alpha;  // i >= a1 > 0
          for (int k = 0; k < n; ++k)
            oc[k] = static_cast<unsigned char>((j * bc[k] + a1 * tc[k]) / i);
          op[o.alpha] = e.alpha;
        }
      } else if (a1 == 0) {
        for (int k = 0; k < n; ++k) oc[k] = bc[k];
      } else {
        for (int k = 0; k < n; ++k) oc[k] = static_cast<unsigned char>(bc[k] + (tc[k] - bc[k]) * a1 / 255);
      }
    }
  }
}

}  // namespace

template <>
void Image<unsigned short>::CopyTo8Bit(Image<unsigned char>& destination) const {
  ConvertRows(*this, destination, GetRect().Intersected(destination.GetRect()));
}

template <>
void Image<unsigned short>::CopyRectTo8Bit(Image<unsigned char>& destination, const Rect& area) const {
  ConvertRows(*this, destination, area);
}

template <typename T>
void CompositeStraightOver(const Rect& area, const Image<T>& top, const Image<T>& bottom,
                           Image<T>& output) {
  if (area.IsEmpty()) return;
  if constexpr (std::is_same_v<T, unsigned char>)
    Composite8Bit(area, top, bottom, output);
  else
    CompositeByFormula<T, 32768>(area, top, bottom, output);
}

template void CompositeStraightOver<unsigned char>(const Rect&, const Image<unsigned char>&,
                                                   const Image<unsigned char>&, Image<unsigned char>&);
template void CompositeStraightOver<unsigned short>(const Rect&, const Image<unsigned short>&,
                                                    const Image<unsigned short>&,
                                                    Image<unsigned short>&);
