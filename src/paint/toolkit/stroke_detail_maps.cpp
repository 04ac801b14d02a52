#include "paint/toolkit/stroke_detail_maps.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define DAUBERY_EDGE_AVX2 1
#endif

namespace {

constexpr int kHistogramBins = 1024;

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

// Eight interleaved 32-bit histograms, so that runs of equal bins do not
// wait on each other's increments; folded into 64-bit totals before a
// 32-bit counter could overflow.
struct StrengthHistogram {
  static constexpr int kWays = 8;
  std::vector<uint32_t> partial = std::vector<uint32_t>(kWays * kHistogramBins, 0);
  std::vector<int64_t> totals = std::vector<int64_t>(kHistogramBins, 0);
  int64_t pending = 0;

  void Add(const int* row, int n) {
    if (pending + n > int64_t(UINT32_MAX)) Fold();
    pending += n;
    uint32_t* h = partial.data();
    int i = 0;
    for (; i + kWays <= n; i += kWays)
      for (int k = 0; k < kWays; ++k) ++h[k * kHistogramBins + row[i + k]];
    for (; i < n; ++i) ++h[row[i]];
  }
  void Fold() {
    for (int k = 0; k < kWays; ++k)
      for (int bin = 0; bin < kHistogramBins; ++bin) {
        totals[size_t(bin)] += partial[size_t(k * kHistogramBins + bin)];
        partial[size_t(k * kHistogramBins + bin)] = 0;
      }
    pending = 0;
  }
  // After Fold.
  int64_t Count(int bin) const { return totals[size_t(bin)]; }
};

// One pixel of the suppression across the edge. a and b are the strengths
// one pixel away along plus and minus (gx, gy), each interpolated between two
// neighbours (P is the row on the a side, Q the row on the b side). The AVX2
// and SSE2 forms below give the same bits, NaN included.
inline void SuppressPixel(const float* up, const float* mid, const float* down, float gx, float gy, int i,
                          unsigned char* out, int* bins) {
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
  out[i] = (m > a && m > b) ? (unsigned char)int(c * 255.0f) : (unsigned char)0;
  bins[i] = int(c * 1023.0f);
}

#if DAUBERY_EDGE_AVX2
// The same steps eight pixels at a time, for processors that have AVX2; the
// operations are the SSE2 ones widened, so the bits do not change.
__attribute__((target("avx2"))) int SuppressRowAvx2(const float* up, const float* mid, const float* down,
                                                    const float* gxRow, const float* gyRow, int n,
                                                    unsigned char* out, int* bins) {
  const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
  const __m256 absMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
// A lambda would not take the function's target, hence a macro.
#define DAUBERY_SELECT8(mask, a, b) _mm256_blendv_ps((b), (a), (mask))
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256 m = _mm256_loadu_ps(mid + i), gx = _mm256_loadu_ps(gxRow + i), gy = _mm256_loadu_ps(gyRow + i);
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
    const __m256 c = _mm256_min_ps(one, _mm256_max_ps(m, zero));
    const __m256 keep = _mm256_and_ps(_mm256_cmp_ps(m, a, _CMP_GT_OQ), _mm256_cmp_ps(m, b, _CMP_GT_OQ));
    const __m256i value = _mm256_and_si256(_mm256_cvttps_epi32(_mm256_mul_ps(c, _mm256_set1_ps(255.0f))),
                                           _mm256_castps_si256(keep));
    const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(value), _mm256_extracti128_si256(value, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(words, words));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(bins + i),
                        _mm256_cvttps_epi32(_mm256_mul_ps(c, _mm256_set1_ps(1023.0f))));
  }
#undef DAUBERY_SELECT8
  return i;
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

bool UseAvx2() { return VectorLevel() >= DetailMapsVectorLevel::kAvx2; }
bool UseSse2() { return VectorLevel() >= DetailMapsVectorLevel::kSse2; }

void SuppressRow(const float* up, const float* mid, const float* down, const float* gxRow, const float* gyRow,
                 int n, unsigned char* out, int* bins) {
  int i = 0;
#if DAUBERY_EDGE_AVX2
  if (UseAvx2()) i = SuppressRowAvx2(up, mid, down, gxRow, gyRow, n, out, bins);
#endif
#if defined(__SSE2__)
  const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
  const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  auto select = [](__m128 mask, __m128 a, __m128 b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); };
  for (; UseSse2() && i + 4 <= n; i += 4) {
    const __m128 m = _mm_loadu_ps(mid + i), gx = _mm_loadu_ps(gxRow + i), gy = _mm_loadu_ps(gyRow + i);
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
    const __m128 c = _mm_min_ps(one, _mm_max_ps(m, zero));
    const __m128 keep = _mm_and_ps(_mm_cmpgt_ps(m, a), _mm_cmpgt_ps(m, b));
    const __m128i value = _mm_and_si128(_mm_cvttps_epi32(_mm_mul_ps(c, _mm_set1_ps(255.0f))), _mm_castps_si128(keep));
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(value, value), _mm_setzero_si128());
    const int packed = _mm_cvtsi128_si32(bytes);
    std::memcpy(out + i, &packed, 4);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bins + i), _mm_cvttps_epi32(_mm_mul_ps(c, _mm_set1_ps(1023.0f))));
  }
#endif
  for (; i < n; ++i) SuppressPixel(up, mid, down, gxRow[i], gyRow[i], i, out, bins);
}

// The sketch twin: integer central differences of the grey field, the ratio
// in double, ties kept.
void SuppressSketchRow(const float* up, const float* mid, const float* down, const unsigned short* greyUp,
                       const unsigned short* greyMid, const unsigned short* greyDown, int n, unsigned char* out,
                       int* bins) {
  for (int i = 0; i < n; ++i) {
    const float m = mid[i];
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
    const float c = m > 0.0f ? (m < 1.0f ? m : 1.0f) : 0.0f;
    out[i] = (m >= a && m >= b) ? (unsigned char)(int)(c * 255.0f) : (unsigned char)0;
    bins[i] = HistogramBin(m);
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
  int64_t count = histogram.Count(0);
  int u = kHistogramBins;
  for (int i = 1; i < kHistogramBins; ++i) {
    count += histogram.Count(i);
    if (count > threshold) {
      u = i;
      break;
    }
  }
  const float level = float(u) / 1024.0f;
  return uint8_t(int((level < 1.0f ? level : 1.0f) * 255.0f));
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

// The steps both builders share; suppress(y, out, bins) fills one interior row.
template <typename Suppress>
void BuildDetailMaps(StrokeDetailMaps& maps, SingleChannelImage<unsigned char>& edgeMap, float quantile,
                     bool automatic, AbortTester* abort, ProgressUpdateSink* sink, Suppress&& suppress) {
  const Rect& rect = edgeMap.GetRect();
  const Rect interior = rect.Inflated(-1);
  // The suppression writes every interior pixel of the edge map and clears
  // those of the visited map on the way, and the unit-stride linking writes
  // every interior pixel of the linked map, so only the borders need the 0
  // beforehand.
  const bool wholeMaps = interior.IsEmpty() || edgeMap.pixelStride != 1;
  FillBorder(edgeMap);
  if (abort) abort->ThrowIfAborted();
  ProgressRange suppressionProgress(sink, 0.0, 0.5);
  ProgressRange linkingProgress(sink, 0.5, 1.0);
  StrengthHistogram histogram;
  if (abort) abort->ThrowIfAborted();
  maps.primaryMap = std::make_shared<SingleChannelImage<unsigned char>>(rect);
  wholeMaps ? maps.primaryMap->Fill(0, rect) : FillBorder(*maps.primaryMap);
  if (abort) abort->ThrowIfAborted();
  maps.secondaryMap = std::make_shared<SingleChannelImage<unsigned char>>(rect);
  wholeMaps ? maps.secondaryMap->Fill(0, rect) : FillBorder(*maps.secondaryMap);
  if (abort) abort->ThrowIfAborted();

  if (interior.IsEmpty()) return;

  const int n = interior.Width();
  std::vector<unsigned char> row(static_cast<size_t>(n));
  std::vector<int> bins(static_cast<size_t>(n));
  const double rows = double(interior.Height());
  for (int y = interior.top; y < interior.bottom; ++y) {
    if (abort) abort->ThrowIfAborted();
    suppress(y, row.data(), bins.data());
    WriteRow(edgeMap, interior.left, y, row.data(), n);
    if (!wholeMaps) std::memset(maps.primaryMap->PixelAddress(interior.left, y), 0, size_t(n));
    if (automatic) histogram.Add(bins.data(), n);  // a given level never reads it
    if (sink) suppressionProgress.SetProgress(double(y - interior.top + 1) / rows);
  }

  histogram.Fold();
  SetLevels(maps, HighLevel(histogram, interior.Area(), quantile, automatic));
  if (abort) abort->ThrowIfAborted();
  ProgressUpdateSink* linking = sink ? &linkingProgress : nullptr;
  HysteresisThreshold(maps, edgeMap, *maps.primaryMap, *maps.secondaryMap, abort, linking);
}

// The growth of the linking step. Edge chains can run for many thousands of
// pixels, so the pixels still to visit live on an explicit stack.
//
// Unit-stride maps take the fast form: every weak interior pixel is already
// visited and the visited map's border is marked for the time of the growth,
// so an unvisited neighbour is always one to take, found by one offset and
// one test. Otherwise every neighbour is tested against the interior and the
// low level.
class EdgeGrower {
 public:
  EdgeGrower(SingleChannelImage<unsigned char>& edgeMap, SingleChannelImage<unsigned char>& visited,
             SingleChannelImage<unsigned char>& linked, const Rect& interior, int lowLevel, bool fast)
      : edgeMap_(edgeMap), visited_(visited), linked_(linked), interior_(interior), lowLevel_(lowLevel),
        fast_(fast) {}

  void GrowEdgeFromPixel(int x, int y) {
    if (fast_)
      GrowFast(visited_.PixelAddress(x, y));
    else
      GrowChecked(x, y);
  }

 private:
  void GrowFast(unsigned char* start) {
    const ptrdiff_t rs = visited_.rowStride;
    const ptrdiff_t offsets[8] = {-rs - 1, -rs, -rs + 1, -1, 1, rs - 1, rs, rs + 1};
    // The stack's top in locals, with room for a pixel's eight neighbours
    // made before they are looked at.
    if (fastStack_.size() < 64) fastStack_.resize(64);
    unsigned char** stack = fastStack_.data();
    size_t top = 0;
    *start = 1;
    stack[top++] = start;
    while (top > 0) {
      unsigned char* p = stack[--top];
      if (fastStack_.size() - top < 8) {
        fastStack_.resize(2 * fastStack_.size());
        stack = fastStack_.data();
      }
      for (ptrdiff_t d : offsets) {
        // Marked when taken, so that every pixel enters the stack once.
        unsigned char* q = p + d;
        if (*q == 0) {
          *q = 1;
          stack[top++] = q;
        }
      }
    }
  }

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
  std::vector<unsigned char*> fastStack_;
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
  const int left = interior.left, n = interior.Width();
  BuildDetailMaps(maps, edgeMap, quantile, automatic, abort, sink, [&](int y, unsigned char* out, int* bins) {
    SuppressRow(m.PixelAddress(left, y - 1), m.PixelAddress(left, y), m.PixelAddress(left, y + 1),
                gx.PixelAddress(left, y), gy.PixelAddress(left, y), n, out, bins);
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
  const int left = interior.left, n = interior.Width();
  BuildDetailMaps(maps, edgeMap, quantile, automatic, abort, sink, [&](int y, unsigned char* out, int* bins) {
    SuppressSketchRow(m.PixelAddress(left, y - 1), m.PixelAddress(left, y), m.PixelAddress(left, y + 1),
                      g.PixelAddress(left, y - 1), g.PixelAddress(left, y), g.PixelAddress(left, y + 1), n, out,
                      bins);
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
