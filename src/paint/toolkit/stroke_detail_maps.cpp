#include "paint/toolkit/stroke_detail_maps.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define DAUBERY_EDGE_AVX2 1
#endif

#include "image/parallel_rows.h"

namespace {

// The high level is float(bin) / 1024 x 255 truncated for the first of 1024
// strength bins at which the count passes the threshold. That level is
// (bin x 255) >> 10, which never falls as the bin grows, so the bin passes
// the threshold exactly where the counts of the levels up to its own do: a
// histogram of the 256 levels finds it, and stays in the first-level cache.
constexpr int kLevels = 256;

// The histogram pass works through a row in spans of this many pixels (a
// whole number of blocks), asking for the strengths kPrefetch pixels ahead.
constexpr int kSpan = 256;
constexpr int kPrefetch = 2048;

// The suppression passes over blocks of this many pixels whose strengths
// all give an edge value at or below the low level, without reading their
// directions: in most pictures that is more than half of them.
constexpr int kBlock = 16;

// The field itself when it has unit stride and covers `need`; otherwise a
// copy over `need` in which the missing samples read as outsideValue, so the
// walks never leave the field's block.
template <typename T>
const SingleChannelImage<T>& Covering(const SingleChannelImage<T>& field, const Rect& need,
                                      std::unique_ptr<SingleChannelImage<T>>& holder) {
  if (need.IsEmpty() || (field.pixelStride == 1 && need.IsInside(field.GetRect()))) return field;
  holder = std::make_unique<SingleChannelImage<T>>(need);
  holder->outsideValue = field.outsideValue;
  holder->Fill(field.outsideValue, need);
  const Rect overlap = need.Intersected(field.GetRect());
  for (int y = overlap.top; y < overlap.bottom; ++y)
    for (int x = overlap.left; x < overlap.right; ++x) holder->At(x, y) = field.At(x, y);
  return *holder;
}

// (int)(s x 1023) for s in [0, 1]; anything else, NaN included, lands in the
// first or the last bin.
inline int HistogramBin(float s) {
  const float c = s > 0.0f ? (s < 1.0f ? s : 1.0f) : 0.0f;
  return int(c * 1023.0f);
}

inline int LevelOfBin(int bin) { return (bin * 255) >> 10; }

// Eight interleaved 32-bit histograms, so that runs of equal levels do not
// wait on each other's increments; folded into 64-bit totals before a
// 32-bit counter could overflow.
struct StrengthHistogram {
  static constexpr int kWays = 8;
  std::vector<uint32_t> partial = std::vector<uint32_t>(kWays * kLevels, 0);
  std::vector<int64_t> totals = std::vector<int64_t>(kLevels, 0);
  int64_t pending = 0;

  void Add(const unsigned char* row, int n) {
    if (pending + n > int64_t(UINT32_MAX)) Fold();
    pending += n;
    uint32_t* h = partial.data();
    int i = 0;
    // One load for eight levels leaves the load ports to the counters.
    static_assert(kWays == 8, "eight levels a word");
    for (; i + kWays <= n; i += kWays) {
      uint64_t word;
      std::memcpy(&word, row + i, sizeof word);
      for (int k = 0; k < kWays; ++k) ++h[k * kLevels + int((word >> (8 * k)) & 0xff)];
    }
    for (; i < n; ++i) ++h[row[i]];
  }
  void Fold() {
    for (int k = 0; k < kWays; ++k)
      for (int level = 0; level < kLevels; ++level) {
        totals[size_t(level)] += partial[size_t(k * kLevels + level)];
        partial[size_t(k * kLevels + level)] = 0;
      }
    pending = 0;
  }
  // After Fold.
  int64_t Count(int level) const { return totals[size_t(level)]; }
};

// One pixel of the suppression across the edge. a and b are the strengths
// one pixel away along plus and minus (gx, gy), each interpolated between two
// neighbours (P is the row on the a side, Q the row on the b side). The AVX2
// and SSE2 forms below give the same bits, NaN included.
inline unsigned char SuppressPixel(const float* up, const float* mid, const float* down, float gx, float gy, int i) {
  const float m = mid[i];
  const float ax = std::fabs(gx), ay = std::fabs(gy);
  const bool opposite = (gx >= 0.0f && gy <= 0.0f) || (gx <= 0.0f && gy >= 0.0f);
  const bool vertical = opposite ? ay > ax : ay >= ax;
  const float numerator = vertical ? ax : ay;
  const float divisor = vertical ? ay : ax;
  // A float quotient equals the double one rounded to float.
  const float r = divisor != 0.0f ? std::min(numerator / divisor, 1.0f) : 0.0f;
  const float p0 = opposite ? up[i] : down[i];
  const float p1 = opposite ? up[i + 1] : down[i + 1];
  const float q0 = opposite ? down[i] : up[i];
  const float qm = opposite ? down[i - 1] : up[i - 1];
  const float a1 = vertical ? p0 : mid[i + 1];
  const float b1 = vertical ? q0 : mid[i - 1];
  const float a = a1 + r * (p1 - a1);
  const float b = b1 + r * (qm - b1);
  // Clamped with NaN going to 0.
  const float c = std::min(std::max(0.0f, m), 1.0f);
  return (m > a && m > b) ? (unsigned char)int(c * 255.0f) : (unsigned char)0;
}

// The edge value a pixel would have if kept, int(clamp(m) x 255).
inline int EdgeValue(float m) { return int(std::min(std::max(0.0f, m), 1.0f) * 255.0f); }

#if DAUBERY_EDGE_AVX2
// The same steps eight pixels at a time, for processors that have AVX2; the
// operations are the SSE2 ones widened, so the bits do not change. Eight
// pixels at or below the low level are weak whether kept or not, and the
// linking clears them, so they are written as 0 without the work.
__attribute__((target("avx2"))) int SuppressRowAvx2(const float* up, const float* mid, const float* down,
                                                    const float* gxRow, const float* gyRow, int n, int low,
                                                    unsigned char* out) {
  const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
  const __m256 absMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
  const __m256i lowLevel = _mm256_set1_epi32(low);
// A lambda would not take the function's target, hence a macro.
#define DAUBERY_SELECT8(mask, a, b) _mm256_blendv_ps((b), (a), (mask))
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256 m = _mm256_loadu_ps(mid + i);
    const __m256 c = _mm256_min_ps(one, _mm256_max_ps(m, zero));
    const __m256i value = _mm256_cvttps_epi32(_mm256_mul_ps(c, _mm256_set1_ps(255.0f)));
    if (_mm256_movemask_epi8(_mm256_cmpgt_epi32(value, lowLevel)) == 0) {
      std::memset(out + i, 0, 8);
      continue;
    }
    const __m256 gx = _mm256_loadu_ps(gxRow + i), gy = _mm256_loadu_ps(gyRow + i);
    const __m256 ax = _mm256_and_ps(gx, absMask), ay = _mm256_and_ps(gy, absMask);
    const __m256 opposite =
        _mm256_or_ps(_mm256_and_ps(_mm256_cmp_ps(gx, zero, _CMP_GE_OQ), _mm256_cmp_ps(gy, zero, _CMP_LE_OQ)),
                     _mm256_and_ps(_mm256_cmp_ps(gx, zero, _CMP_LE_OQ), _mm256_cmp_ps(gy, zero, _CMP_GE_OQ)));
    const __m256 vertical =
        DAUBERY_SELECT8(opposite, _mm256_cmp_ps(ay, ax, _CMP_GT_OQ), _mm256_cmp_ps(ay, ax, _CMP_GE_OQ));
    const __m256 numerator = DAUBERY_SELECT8(vertical, ax, ay), divisor = DAUBERY_SELECT8(vertical, ay, ax);
    const __m256 nonZero = _mm256_cmp_ps(divisor, zero, _CMP_NEQ_UQ);
    const __m256 r =
        _mm256_and_ps(nonZero, _mm256_min_ps(one, _mm256_div_ps(numerator, DAUBERY_SELECT8(nonZero, divisor, one))));
    const __m256 u0 = _mm256_loadu_ps(up + i), d0 = _mm256_loadu_ps(down + i);
    const __m256 p0 = DAUBERY_SELECT8(opposite, u0, d0);
    const __m256 p1 = DAUBERY_SELECT8(opposite, _mm256_loadu_ps(up + i + 1), _mm256_loadu_ps(down + i + 1));
    const __m256 q0 = DAUBERY_SELECT8(opposite, d0, u0);
    const __m256 qm = DAUBERY_SELECT8(opposite, _mm256_loadu_ps(down + i - 1), _mm256_loadu_ps(up + i - 1));
    const __m256 a1 = DAUBERY_SELECT8(vertical, p0, _mm256_loadu_ps(mid + i + 1));
    const __m256 b1 = DAUBERY_SELECT8(vertical, q0, _mm256_loadu_ps(mid + i - 1));
    const __m256 a = _mm256_add_ps(a1, _mm256_mul_ps(r, _mm256_sub_ps(p1, a1)));
    const __m256 b = _mm256_add_ps(b1, _mm256_mul_ps(r, _mm256_sub_ps(qm, b1)));
    const __m256 keep = _mm256_and_ps(_mm256_cmp_ps(m, a, _CMP_GT_OQ), _mm256_cmp_ps(m, b, _CMP_GT_OQ));
    const __m256i kept = _mm256_and_si256(value, _mm256_castps_si256(keep));
    const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(kept), _mm256_extracti128_si256(kept, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(words, words));
  }
#undef DAUBERY_SELECT8
  return i;
}

// The histogram levels of eight strengths at a time.
__attribute__((target("avx2"))) int LevelRowAvx2(const float* m, int n, unsigned char* levels) {
  const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256 c = _mm256_min_ps(one, _mm256_max_ps(_mm256_loadu_ps(m + i), zero));
    const __m256i bin = _mm256_cvttps_epi32(_mm256_mul_ps(c, _mm256_set1_ps(1023.0f)));
    const __m256i level = _mm256_srli_epi32(_mm256_sub_epi32(_mm256_slli_epi32(bin, 8), bin), 10);
    const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(level), _mm256_extracti128_si256(level, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(levels + i), _mm_packus_epi16(words, words));
  }
  return i;
}

// The largest edge value of each whole block of strengths; returns the
// number of blocks done.
__attribute__((target("avx2"))) int BlockMaximaAvx2(const float* m, int n, unsigned char* maxima) {
  const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
  int b = 0;
  for (; (b + 1) * kBlock <= n; ++b) {
    const float* p = m + b * kBlock;
    __m256 c = _mm256_max_ps(_mm256_loadu_ps(p), zero);
    for (int k = 8; k < kBlock; k += 8) c = _mm256_max_ps(c, _mm256_max_ps(_mm256_loadu_ps(p + k), zero));
    __m128 h = _mm_max_ps(_mm256_castps256_ps128(c), _mm256_extractf128_ps(c, 1));
    h = _mm_max_ps(h, _mm_movehl_ps(h, h));
    h = _mm_max_ss(h, _mm_shuffle_ps(h, h, 1));
    maxima[b] = (unsigned char)int(_mm_cvtss_f32(_mm_min_ss(h, _mm256_castps256_ps128(one))) * 255.0f);
  }
  return b;
}
#endif

DetailMapsVectorLevel DetectVectorLevel() {
#if DAUBERY_EDGE_AVX2
  if (__builtin_cpu_supports("avx2")) return DetailMapsVectorLevel::kAvx2;
#endif
#if defined(__SSE2__)
  return DetailMapsVectorLevel::kSse2;
#else
  return DetailMapsVectorLevel::kScalar;
#endif
}

DetailMapsVectorLevel& VectorLevel() {
  static DetailMapsVectorLevel level = DetectVectorLevel();
  return level;
}

[[maybe_unused]] bool UseAvx2() { return VectorLevel() >= DetailMapsVectorLevel::kAvx2; }
[[maybe_unused]] bool UseSse2() { return VectorLevel() >= DetailMapsVectorLevel::kSse2; }

// One interior row of the suppression; values at or below `low` may come out
// as 0 (the linking clears them either way).
void SuppressRow(const float* up, const float* mid, const float* down, const float* gxRow, const float* gyRow, int n,
                 int low, unsigned char* out) {
  int i = 0;
#if DAUBERY_EDGE_AVX2
  if (UseAvx2()) i = SuppressRowAvx2(up, mid, down, gxRow, gyRow, n, low, out);
#endif
#if defined(__SSE2__)
  if (UseSse2()) {
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128i lowLevel = _mm_set1_epi32(low);
    auto select = [](__m128 mask, __m128 a, __m128 b) {
      return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
    };
    for (; i + 4 <= n; i += 4) {
      const __m128 m = _mm_loadu_ps(mid + i);
      const __m128 c = _mm_min_ps(one, _mm_max_ps(m, zero));
      const __m128i value = _mm_cvttps_epi32(_mm_mul_ps(c, _mm_set1_ps(255.0f)));
      if (_mm_movemask_epi8(_mm_cmpgt_epi32(value, lowLevel)) == 0) {
        std::memset(out + i, 0, 4);
        continue;
      }
      const __m128 gx = _mm_loadu_ps(gxRow + i), gy = _mm_loadu_ps(gyRow + i);
      const __m128 ax = _mm_and_ps(gx, absMask), ay = _mm_and_ps(gy, absMask);
      const __m128 opposite = _mm_or_ps(_mm_and_ps(_mm_cmpge_ps(gx, zero), _mm_cmple_ps(gy, zero)),
                                        _mm_and_ps(_mm_cmple_ps(gx, zero), _mm_cmpge_ps(gy, zero)));
      const __m128 vertical = select(opposite, _mm_cmpgt_ps(ay, ax), _mm_cmpge_ps(ay, ax));
      const __m128 numerator = select(vertical, ax, ay), divisor = select(vertical, ay, ax);
      const __m128 nonZero = _mm_cmpneq_ps(divisor, zero);
      // min(one, q) keeps a NaN quotient as std::min(q, 1) does.
      const __m128 r = _mm_and_ps(nonZero, _mm_min_ps(one, _mm_div_ps(numerator, select(nonZero, divisor, one))));
      const __m128 u0 = _mm_loadu_ps(up + i), d0 = _mm_loadu_ps(down + i);
      const __m128 p0 = select(opposite, u0, d0);
      const __m128 p1 = select(opposite, _mm_loadu_ps(up + i + 1), _mm_loadu_ps(down + i + 1));
      const __m128 q0 = select(opposite, d0, u0);
      const __m128 qm = select(opposite, _mm_loadu_ps(down + i - 1), _mm_loadu_ps(up + i - 1));
      const __m128 a1 = select(vertical, p0, _mm_loadu_ps(mid + i + 1));
      const __m128 b1 = select(vertical, q0, _mm_loadu_ps(mid + i - 1));
      const __m128 a = _mm_add_ps(a1, _mm_mul_ps(r, _mm_sub_ps(p1, a1)));
      const __m128 b = _mm_add_ps(b1, _mm_mul_ps(r, _mm_sub_ps(qm, b1)));
      const __m128 keep = _mm_and_ps(_mm_cmpgt_ps(m, a), _mm_cmpgt_ps(m, b));
      const __m128i kept = _mm_and_si128(value, _mm_castps_si128(keep));
      const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(kept, kept), _mm_setzero_si128());
      const int packed = _mm_cvtsi128_si32(bytes);
      std::memcpy(out + i, &packed, 4);
    }
  }
#endif
  for (; i < n; ++i) out[i] = EdgeValue(mid[i]) > low ? SuppressPixel(up, mid, down, gxRow[i], gyRow[i], i) : 0;
}

// Asks for the cache lines of count floats kPrefetch floats past p; only a
// hint, so reading past the field's end does no harm.
inline void PrefetchAhead(const float* p, int count) {
#if defined(__SSE2__)
  const uintptr_t ahead = reinterpret_cast<uintptr_t>(p) + kPrefetch * sizeof(float);
  for (int i = 0; i < count; i += 16)
    _mm_prefetch(reinterpret_cast<const char*>(ahead + i * sizeof(float)), _MM_HINT_T0);
#else
  (void)p;
  (void)count;
#endif
}

// The histogram level of every strength of a row, and the largest edge
// value of each block of it (the last block may be shorter).
void LevelRow(const float* m, int n, unsigned char* levels, unsigned char* maxima) {
  int i = 0, b = 0;
#if DAUBERY_EDGE_AVX2
  if (UseAvx2()) {
    i = LevelRowAvx2(m, n, levels);
    b = BlockMaximaAvx2(m, n, maxima);
  }
#endif
  for (; i < n; ++i) levels[i] = (unsigned char)LevelOfBin(HistogramBin(m[i]));
  for (; b * kBlock < n; ++b) {
    int largest = 0;
    for (int k = b * kBlock; k < std::min(n, (b + 1) * kBlock); ++k) largest = std::max(largest, EdgeValue(m[k]));
    maxima[b] = (unsigned char)largest;
  }
}

// The sketch twin: integer central differences of the grey field, the ratio
// in double, ties kept.
void SuppressSketchRow(const float* up, const float* mid, const float* down, const unsigned short* greyUp,
                       const unsigned short* greyMid, const unsigned short* greyDown, int n, int low,
                       unsigned char* out) {
  for (int i = 0; i < n; ++i) {
    const float m = mid[i];
    const float c = m > 0.0f ? (m < 1.0f ? m : 1.0f) : 0.0f;
    const int value = int(c * 255.0f);
    if (value <= low) {
      out[i] = 0;
      continue;
    }
    const int gx = int(greyMid[i + 1]) - int(greyMid[i - 1]);
    const int gy = int(greyDown[i]) - int(greyUp[i]);
    const int ax = std::abs(gx), ay = std::abs(gy);
    const bool opposite = (gx >= 0 && gy <= 0) || (gx <= 0 && gy >= 0);
    const bool vertical = ay >= ax;
    const int divisor = vertical ? ay : ax;
    const double r = divisor != 0 ? std::min(1.0, double(vertical ? ax : ay) / double(divisor)) : 0.0;
    const float p0 = opposite ? up[i] : down[i];
    const float p1 = opposite ? up[i + 1] : down[i + 1];
    const float q0 = opposite ? down[i] : up[i];
    const float qm = opposite ? down[i - 1] : up[i - 1];
    const float a1 = vertical ? p0 : mid[i + 1];
    const float b1 = vertical ? q0 : mid[i - 1];
    const float a = a1 + float(r * double(p1 - a1));
    const float b = b1 + float(r * double(qm - b1));
    out[i] = (m >= a && m >= b) ? (unsigned char)value : (unsigned char)0;
  }
}

void WriteRow(SingleChannelImage<unsigned char>& map, int left, int y, const unsigned char* row, int n) {
  unsigned char* target = map.PixelAddress(left, y);
  if (map.pixelStride == 1) {
    std::memcpy(target, row, size_t(n));
    return;
  }
  for (int i = 0; i < n; ++i) target[ptrdiff_t(i) * map.pixelStride] = row[i];
}

// The high level from the histogram, or the quantile as it stands.
uint8_t HighLevel(const StrengthHistogram& histogram, int64_t interiorArea, float quantile, bool automatic) {
  if (!automatic) {
    const float q = quantile > 0.0f ? (quantile < 1.0f ? quantile : 1.0f) : 0.0f;
    return uint8_t(int(q * 255.0f));
  }
  // ceil(area x quantile) in single precision; a NaN or out-of-range
  // quantile is held to the counts that can occur instead of overflowing.
  const float t = std::ceil(float(interiorArea) * quantile);
  int64_t threshold = 0;
  if (std::isnan(t))
    threshold = 0;
  else if (t < -1.0f)
    threshold = -1;  // every count exceeds it
  else if (double(t) > double(interiorArea))
    threshold = interiorArea;  // no count exceeds it
  else
    threshold = int64_t(t);
  int64_t count = 0;
  for (int level = 0; level < kLevels; ++level) {
    count += histogram.Count(level);
    if (count > threshold) return uint8_t(level);
  }
  return 255;
}

void SetLevels(StrokeDetailMaps& maps, uint8_t high) {
  maps.highLevel = high;
  maps.lowLevel = uint8_t(int(float(high) * 0.7f));
}

// Sets the one-pixel border, or the whole map when it has no interior.
void MarkBorder(SingleChannelImage<unsigned char>& map, unsigned char value) {
  const Rect& r = map.GetRect();
  if (r.IsEmpty()) return;
  if (r.Width() <= 2 || r.Height() <= 2) {
    map.Fill(value, r);
    return;
  }
  map.Fill(value, Rect(r.left, r.top, r.right, r.top + 1));
  map.Fill(value, Rect(r.left, r.bottom - 1, r.right, r.bottom));
  map.Fill(value, Rect(r.left, r.top + 1, r.left + 1, r.bottom - 1));
  map.Fill(value, Rect(r.right - 1, r.top + 1, r.right, r.bottom - 1));
}

void FillBorder(SingleChannelImage<unsigned char>& map) { MarkBorder(map, 0); }

// The growth of the linking step over a visited map in which every pixel
// but the ones still to link is marked, the border included: an unmarked
// neighbour is always one to take, found by one offset and one test. Edge
// chains can run for many thousands of pixels, so the pixels still to visit
// live on an explicit stack of offsets from `visited`, which holds the marked
// starting pixels on entry (top of them) and room for eight more. The eight
// tests are made before any pixel is taken, so that they do not wait on each
// other. Each pixel taken is also set in `linked`, a map laid out alike
// (or the visited map itself).
void GrowVisited(unsigned char* visited, unsigned char* linked, ptrdiff_t rowStride, size_t top,
                 std::vector<ptrdiff_t>& stackStore) {
  const ptrdiff_t rs = rowStride;
  const ptrdiff_t offsets[8] = {-rs - 1, -rs, -rs + 1, -1, 1, rs - 1, rs, rs + 1};
  ptrdiff_t* stack = stackStore.data();
  while (top > 0) {
    const ptrdiff_t p = stack[--top];
    linked[p] = 1;
    if (stackStore.size() - top < 8) {
      stackStore.resize(2 * stackStore.size());
      stack = stackStore.data();
    }
    unsigned open = 0;
    for (int k = 0; k < 8; ++k) open |= unsigned(visited[p + offsets[k]] == 0) << k;
    for (; open != 0; open &= open - 1) {
      // Marked when taken, so that every pixel enters the stack once.
      const ptrdiff_t q = p + offsets[__builtin_ctz(open)];
      visited[q] = 1;
      stack[top++] = q;
    }
  }
}

// GrowVisited from one pixel, linking in the visited map itself.
void GrowVisitedFrom(unsigned char* start, ptrdiff_t rowStride, std::vector<ptrdiff_t>& stack) {
  if (stack.size() < 64) stack.resize(64);
  *start = 1;
  stack[0] = 0;
  GrowVisited(start, start, rowStride, 1, stack);
}

// Rows of the edge, visited and linked maps at one y, laid out alike.
struct MapRows {
  unsigned char* e;
  unsigned char* v;
  unsigned char* l;
  ptrdiff_t rowStride;  // of the visited and linked maps
  // The linked row below when that row is already linked as far as it can
  // be (a band's top row, met from the band above); otherwise null.
  const unsigned char* linkedBelow;
};

// Splits one suppressed row and links it into the rows linked so far, which
// are linked as far as they can be, while every row not yet made is all
// marked: pixels at or below the low level leave (edge 0, visited 1), the
// others keep their value and stay unvisited, and those at or above the high
// level or beside one linked above (or below) start the growth, which
// reaches the rest of the row.
void SplitRow(const unsigned char* out, int n, int low, int high, const MapRows& r, std::vector<ptrdiff_t>& stack) {
  std::memset(r.l, 0, size_t(n));
  const unsigned char* linkedAbove = r.l - r.rowStride;
  const unsigned char* linkedBelow = r.linkedBelow;
  // Room for every pixel of the row and the growth's first eight.
  if (stack.size() < size_t(n) + 64) stack.resize(size_t(n) + 64);
  ptrdiff_t* starts = stack.data();
  size_t top = 0;
  auto start = [&](int x) {
    r.v[x] = 1;
    starts[top++] = x;
  };
  int i = 0;
#if defined(__SSE2__)
  if (UseSse2()) {
    const __m128i above = _mm_set1_epi8(char(low + 1)), strong = _mm_set1_epi8(char(high)), ones = _mm_set1_epi8(1);
    const __m128i zero = _mm_setzero_si128();
    auto near = [](const unsigned char* row, int x) {
      return _mm_or_si128(_mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x - 1)),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x))),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x + 1)));
    };
    for (; i + 16 <= n; i += 16) {
      const __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
      const __m128i keep = _mm_cmpeq_epi8(_mm_max_epu8(o, above), o);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(r.e + i), _mm_and_si128(keep, o));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(r.v + i), _mm_andnot_si128(keep, ones));
      const int kept = _mm_movemask_epi8(keep);
      if (kept == 0) continue;
      __m128i linked = near(linkedAbove, i);
      if (linkedBelow) linked = _mm_or_si128(linked, near(linkedBelow, i));
      const __m128i starting = _mm_or_si128(_mm_cmpeq_epi8(_mm_max_epu8(o, strong), o),
                                            _mm_xor_si128(_mm_cmpeq_epi8(linked, zero), _mm_set1_epi8(-1)));
      for (int bits = kept & _mm_movemask_epi8(starting); bits != 0; bits &= bits - 1)
        start(i + __builtin_ctz(unsigned(bits)));
    }
  }
#endif
  for (; i < n; ++i) {
    const bool keep = out[i] > low;
    r.e[i] = keep ? out[i] : 0;
    r.v[i] = keep ? 0 : 1;
    if (!keep) continue;
    int linked = linkedAbove[i - 1] | linkedAbove[i] | linkedAbove[i + 1];
    if (linkedBelow) linked |= linkedBelow[i - 1] | linkedBelow[i] | linkedBelow[i + 1];
    if (out[i] >= high || linked != 0) start(i);
  }
  GrowVisited(r.v, r.l, r.rowStride, top, stack);
}

// Pixels no growth reached leave the edge map. With the block maxima of the
// row, weak blocks are passed over: every pixel of theirs left as it was made.
void ClearUnreached(unsigned char* e, const unsigned char* v, int n, const unsigned char* maxima, int low) {
  static_assert(kBlock == 16, "one vector a block");
  int i = 0;
#if defined(__SSE2__)
  if (UseSse2()) {
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
      if (maxima && maxima[i / kBlock] <= low) continue;
      const __m128i unreached = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v + i)), zero);
      if (_mm_movemask_epi8(unreached) == 0) continue;
      const __m128i ev = _mm_loadu_si128(reinterpret_cast<const __m128i*>(e + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(e + i), _mm_andnot_si128(unreached, ev));
    }
  }
#endif
  for (; i < n; ++i)
    if (v[i] == 0) e[i] = 0;
}

// The unit-stride form links in bands of rows on the shared pool, a few for
// each thread it may run on, none under kBandPixels unless the interior is.
// Where two bands meet, the links grow a second time through rows gone cold,
// so a lone thread keeps to one band. The maps do not depend on the bands.
constexpr int kBandsPerThread = 4;
constexpr int64_t kBandPixels = int64_t(1) << 16;

// Interior rows [top, bottom) of one band.
struct RowBand {
  int top, bottom;
};

std::vector<RowBand> RowBands(const Rect& interior) {
  const int64_t most = std::max<int64_t>(1, interior.Area() / kBandPixels);
  const int threads = RowBandThreads();
  const int64_t count = threads > 1 ? std::min<int64_t>(most, int64_t(kBandsPerThread) * threads) : 1;
  const int height = interior.Height();
  const int rows = int((int64_t(height) + count - 1) / count);
  std::vector<RowBand> bands;
  for (int y = interior.top; y < interior.bottom; y += rows)
    bands.push_back(RowBand{y, std::min(y + rows, interior.bottom)});
  return bands;
}

// Hands the items [0, count) out one at a time to the helpers of the shared
// pool, which may make their bands of items uneven: work(take) runs once per
// helper, with its own scratch, and take(k) gives it the next item until
// none is left.
template <typename Work>
void ForEachItemOnPool(int count, Work&& work) {
  std::atomic<int> next{0};
  ForEachIndexBand(count, [&](int, int) {
    work([&next, count](int& k) {
      k = next.fetch_add(1);
      return k < count;
    });
  }, 1);
}

// Rows finished by any band toward one report, under a lock, so the sink
// sees one writer at a time and a count that only grows.
class SharedRows {
 public:
  SharedRows(ProgressUpdateSink* sink, int rows) : sink_(sink), rows_(double(rows)) {}
  void Done(int count) {
    if (!sink_) return;
    std::lock_guard<std::mutex> guard(lock_);
    done_ += count;
    sink_->SetProgress(double(done_) / rows_);
  }

 private:
  ProgressUpdateSink* sink_;
  double rows_;
  std::mutex lock_;
  int done_ = 0;
};

// The steps both builders share. suppress(y, low, x0, count, out) fills
// count pixels of interior row y from offset x0 on; its values at or below
// the low level may come out as 0. It is called from several threads at once.
template <typename Suppress>
void BuildDetailMaps(StrokeDetailMaps& maps, SingleChannelImage<unsigned char>& edgeMap,
                     const SingleChannelImage<float>& strength, float quantile, bool automatic, AbortTester* abort,
                     ProgressUpdateSink* sink, Suppress&& suppress) {
  const Rect& rect = edgeMap.GetRect();
  const Rect interior = rect.Inflated(-1);
  // The unit-stride form writes every interior pixel of all three maps, so
  // only the borders need the 0 beforehand.
  const bool wholeMaps = interior.IsEmpty() || edgeMap.pixelStride != 1;
  FillBorder(edgeMap);
  if (abort) abort->ThrowIfAborted();
  ProgressRange histogramProgress(sink, 0.0, 0.3);
  ProgressRange suppressionProgress(sink, 0.3, 0.95);
  ProgressRange linkingProgress(sink, 0.95, 1.0);
  if (abort) abort->ThrowIfAborted();
  maps.primaryMap = std::make_shared<SingleChannelImage<unsigned char>>(rect);
  wholeMaps ? maps.primaryMap->Fill(0, rect) : FillBorder(*maps.primaryMap);
  if (abort) abort->ThrowIfAborted();
  maps.secondaryMap = std::make_shared<SingleChannelImage<unsigned char>>(rect);
  wholeMaps ? maps.secondaryMap->Fill(0, rect) : FillBorder(*maps.secondaryMap);
  if (abort) abort->ThrowIfAborted();

  if (interior.IsEmpty()) return;

  // The levels come first, so that the suppression can pass over the weak
  // pixels, which are most of a picture.
  const int n = interior.Width();
  const std::vector<RowBand> bands = RowBands(interior);
  const int bandCount = int(bands.size());
  const size_t blocks = size_t((n + kBlock - 1) / kBlock);
  std::vector<unsigned char> maxima;
  StrengthHistogram histogram;
  if (automatic) {  // a given level never reads the histogram
    maxima.resize(blocks * size_t(interior.Height()));
    std::mutex merge;
    SharedRows progress(sink ? &histogramProgress : nullptr, interior.Height());
    ForEachItemOnPool(bandCount, [&](auto&& take) {
      std::vector<unsigned char> row(static_cast<size_t>(n));
      StrengthHistogram part;
      for (int k = 0; take(k);)
        for (int y = bands[size_t(k)].top; y < bands[size_t(k)].bottom; ++y) {
          if (abort) abort->ThrowIfAborted();
          const float* m = strength.PixelAddress(interior.left, y);
          unsigned char* rowMaxima = &maxima[blocks * size_t(y - interior.top)];
          // Short spans, so that the loads of the strengths keep coming while
          // the counting runs and the memory stays busy.
          for (int x = 0; x < n; x += kSpan) {
            const int count = std::min(kSpan, n - x);
            PrefetchAhead(m + x, count);
            LevelRow(m + x, count, row.data() + x, rowMaxima + x / kBlock);
            part.Add(row.data() + x, count);
          }
          progress.Done(1);
        }
      part.Fold();
      std::lock_guard<std::mutex> guard(merge);
      for (int level = 0; level < kLevels; ++level) histogram.totals[size_t(level)] += part.Count(level);
    });
  }
  SetLevels(maps, HighLevel(histogram, interior.Area(), quantile, automatic));
  if (abort) abort->ThrowIfAborted();
  const int low = maps.lowLevel;
  auto suppressRow = [&](int y, unsigned char* row) {
    if (maxima.empty()) {
      suppress(y, low, 0, n, row);
      return;
    }
    // Runs of weak blocks are zeros; the others are suppressed run by run.
    const unsigned char* m = &maxima[blocks * size_t(y - interior.top)];
    for (size_t b = 0; b < blocks;) {
      const bool weak = m[b] <= low;
      const size_t first = b;
      while (b < blocks && (m[b] <= low) == weak) ++b;
      const int x0 = int(first) * kBlock, x1 = std::min(n, int(b) * kBlock);
      if (weak)
        std::memset(row + x0, 0, size_t(x1 - x0));
      else
        suppress(y, low, x0, x1 - x0, row + x0);
    }
  };

  if (wholeMaps) {
    std::vector<unsigned char> row(static_cast<size_t>(n));
    const double rows = double(interior.Height());
    for (int y = interior.top; y < interior.bottom; ++y) {
      if (abort) abort->ThrowIfAborted();
      suppressRow(y, row.data());
      WriteRow(edgeMap, interior.left, y, row.data(), n);
      if (sink) suppressionProgress.SetProgress(double(y - interior.top + 1) / rows);
    }
    ProgressUpdateSink* linking = sink ? &linkingProgress : nullptr;
    HysteresisThreshold(maps, edgeMap, *maps.primaryMap, *maps.secondaryMap, abort, linking);
    return;
  }

  // Weak pixels leave as the rows are made, and the others are linked while
  // their rows are still in cache: the growth stays in the rows made so far,
  // as the next row is marked beforehand, and a pixel it could not reach yet
  // is grown from where its row is made. Each band links all its rows but
  // the last at once with the others; the last rows then follow in turn,
  // growing into the bands on both sides, which are linked as far as they
  // can be within themselves. What is linked is the set of pixels joined to
  // a strong one, whatever the order, so the bands change no byte.
  SingleChannelImage<unsigned char>& visited = *maps.primaryMap;
  SingleChannelImage<unsigned char>& linked = *maps.secondaryMap;
  const int high = maps.highLevel;
  auto rowOf = [&interior](SingleChannelImage<unsigned char>& map, int y) {
    return map.PixelAddress(interior.left, y);
  };
  // Both scratch maps come from one constructor, so they share a layout.
  auto mapRows = [&](int y, const unsigned char* linkedBelow) {
    return MapRows{rowOf(edgeMap, y), rowOf(visited, y), rowOf(linked, y), visited.rowStride, linkedBelow};
  };
  MarkBorder(visited, 1);
  // The last rows hold the bands apart until their turn: marked, and with
  // nothing linked, which both bands beside them read.
  for (const RowBand& band : bands) {
    std::memset(rowOf(visited, band.bottom - 1), 1, size_t(n));
    std::memset(rowOf(linked, band.bottom - 1), 0, size_t(n));
  }
  // The last rows are suppressed with their bands, while the strengths
  // above them are still in cache, and wait here.
  std::vector<unsigned char> lastRows(size_t(n) * size_t(bandCount));
  auto lastRow = [&lastRows, n](int k) { return &lastRows[size_t(n) * size_t(k)]; };
  SharedRows progress(sink ? &suppressionProgress : nullptr, interior.Height());
  ForEachItemOnPool(bandCount, [&](auto&& take) {
    std::vector<unsigned char> row(static_cast<size_t>(n));
    std::vector<ptrdiff_t> stack;
    for (int k = 0; take(k);) {
      const int last = bands[size_t(k)].bottom - 1;
      const int top = bands[size_t(k)].top;
      if (top < last) std::memset(rowOf(visited, top), 1, size_t(n));
      for (int y = top; y < last; ++y) {
        if (abort) abort->ThrowIfAborted();
        if (y + 1 < last) std::memset(rowOf(visited, y + 1), 1, size_t(n));
        suppressRow(y, row.data());
        SplitRow(row.data(), n, low, high, mapRows(y, nullptr), stack);
      }
      if (abort) abort->ThrowIfAborted();
      suppressRow(last, lastRow(k));
      progress.Done(last - top);
    }
  });
  // The last rows go in rounds, every other one still waiting each time:
  // a waiting row bounds the growth of the rows beside it, so the rows of a
  // round touch rows apart and may go at once.
  for (int step = 1; step < 2 * bandCount; step *= 2) {
    std::vector<int> round;
    for (int k = step - 1; k < bandCount; k += 2 * step) round.push_back(k);
    ForEachItemOnPool(int(round.size()), [&](auto&& take) {
      std::vector<ptrdiff_t> stack;
      for (int i = 0; take(i);) {
        if (abort) abort->ThrowIfAborted();
        const int k = round[size_t(i)], y = bands[size_t(k)].bottom - 1;
        SplitRow(lastRow(k), n, low, high, mapRows(y, rowOf(linked, y + 1)), stack);
        progress.Done(1);
      }
    });
  }
  MarkBorder(visited, 0);
  ForEachItemOnPool(bandCount, [&](auto&& take) {
    for (int k = 0; take(k);)
      for (int y = bands[size_t(k)].top; y < bands[size_t(k)].bottom; ++y) {
        if (abort) abort->ThrowIfAborted();
        ClearUnreached(rowOf(edgeMap, y), rowOf(visited, y), n,
                       maxima.empty() ? nullptr : &maxima[blocks * size_t(y - interior.top)], low);
      }
  });
  if (sink) linkingProgress.SetProgress(1.0);
}

// The growth of the public linking step. Unit-stride maps take the fast
// form (every weak interior pixel is already visited and the visited map's
// border is marked for the time of the growth); otherwise every neighbour is
// tested against the interior and the low level.
class EdgeGrower {
 public:
  EdgeGrower(SingleChannelImage<unsigned char>& edgeMap, SingleChannelImage<unsigned char>& visited,
             SingleChannelImage<unsigned char>& linked, const Rect& interior, int lowLevel, bool fast)
      : edgeMap_(edgeMap), visited_(visited), linked_(linked), interior_(interior), lowLevel_(lowLevel), fast_(fast) {}

  void GrowEdgeFromPixel(int x, int y) {
    if (fast_)
      GrowVisitedFrom(visited_.PixelAddress(x, y), visited_.rowStride, fastStack_);
    else
      GrowChecked(x, y);
  }

 private:
  void GrowChecked(int x, int y) {
    static const int dx[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
    static const int dy[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
    *visited_.PixelAddress(x, y) = 1;
    *linked_.PixelAddress(x, y) = 1;
    pointStack_.push_back(Point{x, y});
    while (!pointStack_.empty()) {
      const Point p = pointStack_.back();
      pointStack_.pop_back();
      for (int k = 0; k < 8; ++k) {
        const Point q{p.x + dx[k], p.y + dy[k]};
        if (!interior_.Contains(q)) continue;
        unsigned char& v = *visited_.PixelAddress(q.x, q.y);
        if (v == 0 && *edgeMap_.PixelAddress(q.x, q.y) > lowLevel_) {
          v = 1;
          *linked_.PixelAddress(q.x, q.y) = 1;
          pointStack_.push_back(q);
        }
      }
    }
  }

  SingleChannelImage<unsigned char>& edgeMap_;
  SingleChannelImage<unsigned char>& visited_;
  SingleChannelImage<unsigned char>& linked_;
  Rect interior_;
  int lowLevel_;
  bool fast_;
  std::vector<ptrdiff_t> fastStack_;
  std::vector<Point> pointStack_;
};

// Unit-stride rows of the linking step. Pixels at or below the low level
// leave: visited 1, edge 0.
void DropWeakPixels(unsigned char* e, unsigned char* v, int n, int low) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i lowLevel = _mm_set1_epi8(char(low)), ones = _mm_set1_epi8(1);
  for (; UseSse2() && i + 16 <= n; i += 16) {
    const __m128i ev = _mm_loadu_si128(reinterpret_cast<const __m128i*>(e + i));
    const __m128i vv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + i));
    const __m128i weak = _mm_cmpeq_epi8(_mm_min_epu8(ev, lowLevel), ev);
    const __m128i marked = _mm_or_si128(_mm_and_si128(weak, ones), _mm_andnot_si128(weak, vv));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(v + i), marked);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(e + i), _mm_andnot_si128(weak, ev));
  }
#endif
  for (; i < n; ++i)
    if (e[i] <= low) {
      v[i] = 1;
      e[i] = 0;
    }
}

// Grows from every unvisited pixel at or above the high level, left to right.
void GrowFromStrongPixels(const unsigned char* e, const unsigned char* v, int n, int high, int left, int y,
                          EdgeGrower& grower) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i highLevel = _mm_set1_epi8(char(high)), zero = _mm_setzero_si128();
  for (; UseSse2() && i + 16 <= n; i += 16) {
    const __m128i ev = _mm_loadu_si128(reinterpret_cast<const __m128i*>(e + i));
    const __m128i vv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + i));
    const __m128i strong = _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(ev, highLevel), ev), _mm_cmpeq_epi8(vv, zero));
    for (int bits = _mm_movemask_epi8(strong); bits != 0; bits &= bits - 1) {
      const int k = i + __builtin_ctz(unsigned(bits));
      if (v[k] == 0) grower.GrowEdgeFromPixel(left + k, y);  // an earlier growth may have reached it
    }
  }
#endif
  for (; i < n; ++i)
    if (e[i] >= high && v[i] == 0) grower.GrowEdgeFromPixel(left + i, y);
}

// What the growth visited and the edge map still holds is linked; the rest
// of the edge map goes.
void FinishLinkedRow(unsigned char* e, const unsigned char* v, unsigned char* l, int n) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi8(1);
  for (; UseSse2() && i + 16 <= n; i += 16) {
    const __m128i ev = _mm_loadu_si128(reinterpret_cast<const __m128i*>(e + i));
    const __m128i vv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + i));
    const __m128i dropped = _mm_or_si128(_mm_cmpeq_epi8(ev, zero), _mm_cmpeq_epi8(vv, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(l + i), _mm_andnot_si128(dropped, ones));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(e + i), _mm_andnot_si128(dropped, ev));
  }
#endif
  for (; i < n; ++i) {
    const bool isLinked = e[i] != 0 && v[i] != 0;
    l[i] = isLinked ? 1 : 0;
    if (!isLinked) e[i] = 0;
  }
}

// ceil or floor of a coordinate as int, saturating; NaN gives 0.
int SaturatingInt(double v) {
  if (!(v == v)) return 0;
  if (v <= double(INT_MIN)) return INT_MIN;
  if (v >= double(INT_MAX)) return INT_MAX;
  return int(v);
}

}  // namespace

DetailMapsVectorLevel BestDetailMapsVectorLevel() { return DetectVectorLevel(); }

void SetDetailMapsVectorLevel(DetailMapsVectorLevel level) { VectorLevel() = std::min(level, DetectVectorLevel()); }

void BuildStrokeDetailMaps(StrokeDetailMaps& maps, SingleChannelImage<unsigned char>& edgeMap,
                           const SingleChannelImage<float>& strength, const SingleChannelImage<float>& directionX,
                           const SingleChannelImage<float>& directionY, float quantile, bool automatic,
                           AbortTester* abort, ProgressUpdateSink* sink) {
  const Rect interior = edgeMap.GetRect().Inflated(-1);
  std::unique_ptr<SingleChannelImage<float>> strengthCopy, xCopy, yCopy;
  const Rect need = interior.IsEmpty() ? Rect() : edgeMap.GetRect();
  const SingleChannelImage<float>& m = Covering(strength, need, strengthCopy);
  const SingleChannelImage<float>& gx = Covering(directionX, interior, xCopy);
  const SingleChannelImage<float>& gy = Covering(directionY, interior, yCopy);
  const int left = interior.left;
  BuildDetailMaps(maps, edgeMap, m, quantile, automatic, abort, sink,
                  [&](int y, int low, int x0, int count, unsigned char* out) {
                    const int x = left + x0;
                    SuppressRow(m.PixelAddress(x, y - 1), m.PixelAddress(x, y), m.PixelAddress(x, y + 1),
                                gx.PixelAddress(x, y), gy.PixelAddress(x, y), count, low, out);
                  });
}

void BuildSketchDetailMaps(StrokeDetailMaps& maps, SingleChannelImage<unsigned char>& edgeMap,
                           const SingleChannelImage<float>& strength, const SingleChannelImage<unsigned short>& grey,
                           float quantile, bool automatic, AbortTester* abort, ProgressUpdateSink* sink) {
  const Rect interior = edgeMap.GetRect().Inflated(-1);
  std::unique_ptr<SingleChannelImage<float>> strengthCopy;
  std::unique_ptr<SingleChannelImage<unsigned short>> greyCopy;
  const Rect need = interior.IsEmpty() ? Rect() : edgeMap.GetRect();
  const SingleChannelImage<float>& m = Covering(strength, need, strengthCopy);
  const SingleChannelImage<unsigned short>& g = Covering(grey, need, greyCopy);
  const int left = interior.left;
  BuildDetailMaps(
      maps, edgeMap, m, quantile, automatic, abort, sink, [&](int y, int low, int x0, int count, unsigned char* out) {
        const int x = left + x0;
        SuppressSketchRow(m.PixelAddress(x, y - 1), m.PixelAddress(x, y), m.PixelAddress(x, y + 1),
                          g.PixelAddress(x, y - 1), g.PixelAddress(x, y), g.PixelAddress(x, y + 1), count, low, out);
      });
}

int HysteresisThreshold(const StrokeDetailMaps& maps, SingleChannelImage<unsigned char>& edgeMap,
                        SingleChannelImage<unsigned char>& visited, SingleChannelImage<unsigned char>& linked,
                        AbortTester* abort, ProgressUpdateSink* sink) {
  const Rect interior = edgeMap.GetRect().Inflated(-1);
  if (interior.IsEmpty()) return 0;
  const int low = maps.lowLevel, high = maps.highLevel;
  const int n = interior.Width();
  const double rows = double(interior.Height());
  const bool unitStride = edgeMap.pixelStride == 1 && visited.pixelStride == 1 && linked.pixelStride == 1;
  EdgeGrower grower(edgeMap, visited, linked, interior, low, unitStride);
  auto rowOf = [&interior](SingleChannelImage<unsigned char>& map, int y) {
    return map.PixelAddress(interior.left, y);
  };

  if (unitStride) {
    // Growth never enters a pixel at or below the low level, so those can
    // all leave first; the order does not change what is linked.
    for (int y = interior.top; y < interior.bottom; ++y) {
      if (abort) abort->ThrowIfAborted();
      DropWeakPixels(rowOf(edgeMap, y), rowOf(visited, y), n, low);
    }
    MarkBorder(visited, 1);
    for (int y = interior.top; y < interior.bottom; ++y) {
      if (abort) abort->ThrowIfAborted();
      GrowFromStrongPixels(rowOf(edgeMap, y), rowOf(visited, y), n, high, interior.left, y, grower);
      if (sink) sink->SetProgress(double(y - interior.top + 1) / rows);
    }
    MarkBorder(visited, 0);
    for (int y = interior.top; y < interior.bottom; ++y) {
      if (abort) abort->ThrowIfAborted();
      FinishLinkedRow(rowOf(edgeMap, y), rowOf(visited, y), rowOf(linked, y), n);
    }
    return 0;
  }

  const ptrdiff_t es = edgeMap.pixelStride, vs = visited.pixelStride, ls = linked.pixelStride;
  for (int y = interior.top; y < interior.bottom; ++y) {
    if (abort) abort->ThrowIfAborted();
    unsigned char* e = rowOf(edgeMap, y);
    unsigned char* v = rowOf(visited, y);
    unsigned char* l = rowOf(linked, y);
    for (int i = 0; i < n; ++i) {
      if (v[i * vs] != 0) continue;
      const int value = e[i * es];
      if (value <= low) {
        e[i * es] = 0;
        v[i * vs] = 1;
        l[i * ls] = 0;
      } else if (value < high) {
        l[i * ls] = 0;  // may still be reached by a later growth
      } else {
        grower.GrowEdgeFromPixel(interior.left + i, y);
      }
    }
    if (sink) sink->SetProgress(double(y - interior.top + 1) / rows);
  }
  for (int y = interior.top; y < interior.bottom; ++y) {
    if (abort) abort->ThrowIfAborted();
    unsigned char* e = rowOf(edgeMap, y);
    const unsigned char* l = rowOf(linked, y);
    for (int i = 0; i < n; ++i)
      if (l[i * ls] == 0) e[i * es] = 0;
  }
  return 0;
}

Rect BoundingBoxOfQuad(PointD a, PointD b, PointD c, PointD d) {
  const double left = std::min({a.x, b.x, c.x, d.x});
  const double top = std::min({a.y, b.y, c.y, d.y});
  const double right = std::max({a.x, b.x, c.x, d.x});
  const double bottom = std::max({a.y, b.y, c.y, d.y});
  return Rect(SaturatingInt(std::floor(left)), SaturatingInt(std::floor(top)), SaturatingInt(std::ceil(right)),
              SaturatingInt(std::ceil(bottom)));
}
