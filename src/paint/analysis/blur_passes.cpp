/*
 * Holds the passes a multirate blur is made of: shrinking an image along one axis, filtering it at
 * the reduced rate and interpolating it back. Each pass arranges its input so that one output line
 * is a weighted sum of whole lines, and WeightedLineSum or a loop with the same order of additions
 * does the arithmetic. Row passes get there by copying a row into a padded buffer and pointing the
 * taps at shifted places in it; column passes point the taps at image rows. StoreLine then rounds
 * the interpolated sums into the target. The passes share no state, so each call owns its scratch
 * buffers.
 */
#include "paint/analysis/blur_passes.h"

#include <algorithm>
#include <limits>
#include <type_traits>
#include <vector>

#include "paint/analysis/blur_vector.h"

#if DAUBERY_BLUR_LEVELS
#include <immintrin.h>
#endif

namespace {

// With fewer outputs per row than this, DecimateRows takes one dot product per output instead of
// sorting the row into phases.
constexpr int kDirectOutputs = 8;

// The passes call this before each row with the number of rows already done, so a pass over 100
// rows ends at 0.99 and never reports 1 itself.
void Report(ProgressUpdateSink* progress, int done, int total) {
  if (progress) progress->SetProgress(total > 0 ? double(done) / double(total) : 1.0);
}

// The hot loops get an AVX2 build next to the baseline one; without FMA
// contraction both give the same bits.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define DAUBERY_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define DAUBERY_VECTOR_CLONES
#endif

// Up to eight lines per sweep over `out`, the first sweep storing instead of
// adding: fewer loads and stores of `out`, same per-sample order of additions.
template <int N, bool First>
inline __attribute__((always_inline)) void AddLines(float* __restrict out,
                                                    const float* const* lines,
                                                    const float* weights, int n) {
  // The pointers and weights are copied to locals so that stores to out cannot force them to be
  // reloaded. __restrict also makes it a rule that out overlaps none of the lines; passes that
  // work in place have to sum from a copy or into a buffer.
  const float* __restrict l[N];
  float w[N];
  for (int k = 0; k < N; ++k) {
    l[k] = lines[k];
    w[k] = weights[k];
  }
  for (int i = 0; i < n; ++i) {
    // Starting from 0 rather than from the first product turns a -0 product into +0, which the
    // vector versions have to reproduce.
    float v = First ? 0.0f : out[i];
    for (int k = 0; k < N; ++k) v += w[k] * l[k][i];
    out[i] = v;
  }
}

// Turns a run-time count of 1 to 8 into a compile-time one, so that the tap loop in AddLines can
// be unrolled. A count of 0 would land in the default case and read eight lines, so LineSum
// returns before that can happen.
template <bool First>
inline __attribute__((always_inline)) void AddSome(int count, float* out,
                                                   const float* const* lines,
                                                   const float* weights, int n) {
  switch (count) {
    case 1: AddLines<1, First>(out, lines, weights, n); break;
    case 2: AddLines<2, First>(out, lines, weights, n); break;
    case 3: AddLines<3, First>(out, lines, weights, n); break;
    case 4: AddLines<4, First>(out, lines, weights, n); break;
    case 5: AddLines<5, First>(out, lines, weights, n); break;
    case 6: AddLines<6, First>(out, lines, weights, n); break;
    case 7: AddLines<7, First>(out, lines, weights, n); break;
    default: AddLines<8, First>(out, lines, weights, n); break;
  }
}

// Rounds a line of sums into integers in a vectorisable loop; the strided
// stores into the image then move plain integers.
template <typename T>
DAUBERY_VECTOR_CLONES void RoundLine(const float* sum, int n, int32_t* rounded,
                                     BlurRounding rounding) {
  // 255 and 65535 are both exact in float, so the clamp lands on the type's last value.
  constexpr float kTypeMax = float(std::numeric_limits<T>::max());
  constexpr double kMax = sizeof(T) == 1 ? 255.0 : 32768.0;
  if (rounding == BlurRounding::kFloorHalfUp) {
    for (int i = 0; i < n; ++i) {
      float t = sum[i] + 0.5f;
      // Clamping has to come before the conversion, which is undefined for values int32_t cannot
      // hold. A NaN fails the comparison and becomes 0. After this the value is not negative, so
      // truncation is floor: 2.5 gives 3, and -0.7 gives 0.
      t = t > 0.0f ? t : 0.0f;
      t = t < kTypeMax ? t : kTypeMax;
      rounded[i] = int32_t(t);
    }
  } else {
    for (int i = 0; i < n; ++i) {
      // Adding the half in double is exact where float would round up: 0.49999997f + 0.5f is 1 in
      // float and stores 1, while the double sum stays below 1 and stores 0. The two modes can
      // thus differ by one level, and 16-bit results also stop at 32768 here instead of 65535.
      double t = double(sum[i]) + 0.5;
      t = t > 0.0 ? t : 0.0;
      t = t < kMax ? t : kMax;
      rounded[i] = int32_t(t);
    }
  }
}

}  // namespace

template <typename T>
void StoreLine(const float* sum, int n, T* target, ptrdiff_t step, BlurRounding rounding,
               std::vector<int32_t>& rounded) {
  // Float targets take the sums as they are; rounding and the scratch buffer play no part.
  if constexpr (std::is_same_v<T, float>) {
    for (int i = 0; i < n; ++i, target += step) *target = sum[i];
  } else {
    // The scratch only grows, so a caller that passes the same vector for each row allocates once.
    if (rounded.size() < size_t(n)) rounded.resize(size_t(n));
    RoundLine<T>(sum, n, rounded.data(), rounding);
    for (int i = 0; i < n; ++i, target += step) *target = T(rounded[size_t(i)]);
  }
}

template <typename T>
void RoundSums(const float* sum, int n, int32_t* rounded, BlurRounding rounding) {
  RoundLine<T>(sum, n, rounded, rounding);
}

namespace {

// The same sum over lines of any sample type and stride.
template <typename S>
void WeightedStridedLineSum(const S* const* lines, ptrdiff_t stride, const float* weights,
                            int count, float* out, int n) {
  // Packed float rows can use the vector sum. Integer or strided rows take the loop below, which
  // also starts from 0 and adds the taps in ascending order.
  if constexpr (std::is_same_v<S, float>) {
    if (stride == 1) {
      WeightedLineSum(lines, weights, count, out, n);
      return;
    }
  }
  std::fill(out, out + n, 0.0f);
  for (int k = 0; k < count; ++k) {
    const S* line = lines[k];
    const float w = weights[k];
    for (int i = 0; i < n; ++i) out[i] += w * float(line[ptrdiff_t(i) * stride]);
  }
}

// Fills [0, begin) and [end, size) of a line around the data in [begin, end).
void ExtendLine(float* line, int64_t size, int64_t begin, int64_t end, int edgeMode) {
  // Without data there is no sample to repeat, so the line is 0 in every edge mode. The early
  // return also keeps line[end - 1] from being read.
  if (begin >= end) {
    std::fill(line, line + size, 0.0f);
    return;
  }
  // Both edge samples are taken before the fills; the fills touch only positions outside [begin,
  // end), so the data itself stays.
  const float first = edgeMode == 1 ? line[begin] : 0.0f;
  const float last = edgeMode == 1 ? line[end - 1] : 0.0f;
  std::fill(line, line + begin, first);
  std::fill(line + end, line + size, last);
}

}  // namespace

// C++ division truncates toward zero, so a negative a with a remainder needs one less: -5 / 4 is
// -1 with remainder -1, and the result is -2. For -8 the remainder is 0 and -2 stands.
int FloorDiv(int a, int f) {
  const int q = a / f;
  return (a % f != 0 && a < 0) ? q - 1 : q;
}

// The extra sample gives interpolation a lattice point at or past the last pixel. With f = 4, e =
// 9 ends on pixel 8, itself a lattice point, and gives 3 (samples at 0, 4, 8); e = 10 gives 4,
// adding the sample at 12. The subtraction is done in 64 bits so that the lowest int does not
// overflow.
int ReducedEnd(int e, int f) {
  const int64_t m = int64_t(e) - 1;
  return int(m / f + 1 + (m % f != 0 ? 1 : 0));
}

namespace {

// Sums in sweeps of up to eight lines: 11 taps take one storing sweep of 8 and one adding sweep of
// 3. Partial sums wait in out as floats, which loses nothing, so the split into sweeps does not
// change the result.
inline __attribute__((always_inline)) void LineSum(const float* const* lines,
                                                  const float* weights, int count, float* out,
                                                  int n) {
  if (count <= 0) {
    std::fill(out, out + n, 0.0f);
    return;
  }
  const int first = std::min(count, 8);
  AddSome<true>(first, out, lines, weights, n);
  for (int k = first; k < count; k += 8)
    AddSome<false>(std::min(count - k, 8), out, lines + k, weights + k, n);
}

#if DAUBERY_BLUR_LEVELS
// LineSum is forced inline, so its loops are compiled here for this function's own target and the
// arithmetic is written only once.
DAUBERY_TARGET_AVX512 void LineSumAvx512(const float* const* lines, const float* weights,
                                         int count, float* out, int n) {
  LineSum(lines, weights, count, out, n);
}
// 64 sums at once in eight independent vectors (enough to hide the adds'
// latency), every tap added while the sums stay in registers: the additions
// of one sum keep their order (0 first, then k ascending) and are never fused
// with the products, so the bits are the scalar loop's. Without kFromZero the
// first sum is the first product itself, for callers whose products are >= 0.
template <bool kFromZero>
DAUBERY_TARGET_AVX2 void LineSumAvx2(const float* const* lines, const float* weights, int count,
                                     float* out, int n) {
  // The vector loops below use tap 0 unconditionally, so an empty sum has to leave here.
  if (count <= 0) {
    std::fill(out, out + n, 0.0f);
    return;
  }
  constexpr int kVectors = 8;
  const __m256 zero = _mm256_setzero_ps();
  int i = 0;
  // Three loops share the line: n = 150 takes two blocks of 64, then two single vectors of 8, then
  // 6 scalar sums.
  for (; i + 8 * kVectors <= n; i += 8 * kVectors) {
    __m256 a[kVectors];
    const __m256 w0 = _mm256_broadcast_ss(weights);
    for (int v = 0; v < kVectors; ++v) {
      // Unaligned loads are required, since taps often point into a buffer one sample apart from
      // each other.
      a[v] = _mm256_mul_ps(w0, _mm256_loadu_ps(lines[0] + i + 8 * v));
      if (kFromZero) a[v] = _mm256_add_ps(zero, a[v]);
    }
    for (int k = 1; k < count; ++k) {
      const __m256 w = _mm256_broadcast_ss(weights + k);
      const float* l = lines[k] + i;
      for (int v = 0; v < kVectors; ++v)
        a[v] = _mm256_add_ps(a[v], _mm256_mul_ps(w, _mm256_loadu_ps(l + 8 * v)));
    }
    for (int v = 0; v < kVectors; ++v) _mm256_storeu_ps(out + i + 8 * v, a[v]);
  }
  for (; i + 8 <= n; i += 8) {
    __m256 a = _mm256_mul_ps(_mm256_broadcast_ss(weights), _mm256_loadu_ps(lines[0] + i));
    if (kFromZero) a = _mm256_add_ps(zero, a);
    for (int k = 1; k < count; ++k)
      a = _mm256_add_ps(a, _mm256_mul_ps(_mm256_broadcast_ss(weights + k),
                                         _mm256_loadu_ps(lines[k] + i)));
    _mm256_storeu_ps(out + i, a);
  }
  for (; i < n; ++i) {
    float v = 0.0f;
    for (int k = 0; k < count; ++k) v += weights[k] * lines[k][i];
    out[i] = v;
  }
}
#endif

}  // namespace

// The level is looked up on each call and chooses only the build of the loop. The baseline level
// breaks out of the switch to the plain LineSum, which is also what builds without levels run. out
// must not overlap any of the lines.
void WeightedLineSum(const float* const* lines, const float* weights, int count, float* out,
                     int n) {
#if DAUBERY_BLUR_LEVELS
  switch (CurrentBlurVectorLevel()) {
    case BlurVectorLevel::kAvx512: return LineSumAvx512(lines, weights, count, out, n);
    case BlurVectorLevel::kAvx2: return LineSumAvx2<true>(lines, weights, count, out, n);
    case BlurVectorLevel::kBaseline: break;
  }
#endif
  LineSum(lines, weights, count, out, n);
}

void WeightedLineSumOfNonNegative(const float* const* lines, const float* weights, int count,
                                  float* out, int n) {
#if DAUBERY_BLUR_LEVELS
  if (CurrentBlurVectorLevel() == BlurVectorLevel::kAvx2)
    return LineSumAvx2<true>(lines, weights, count, out, n);
#endif
  WeightedLineSum(lines, weights, count, out, n);
}

namespace {

// The conversion is exact for the integer types used here, as 16 bits fit in float's significand.
template <typename T>
inline __attribute__((always_inline)) void Load(const T* source, int n, float* out) {
  for (int i = 0; i < n; ++i) out[i] = float(source[i]);
}

#if DAUBERY_BLUR_LEVELS
template <typename T>
DAUBERY_TARGET_AVX512 void LoadAvx512(const T* source, int n, float* out) {
  Load(source, n, out);
}
template <typename T>
DAUBERY_TARGET_AVX2 void LoadAvx2(const T* source, int n, float* out) {
  Load(source, n, out);
}
#endif

}  // namespace

template <typename T>
void LoadSamples(const T* source, int n, float* out) {
#if DAUBERY_BLUR_LEVELS
  switch (CurrentBlurVectorLevel()) {
    case BlurVectorLevel::kAvx512: return LoadAvx512(source, n, out);
    case BlurVectorLevel::kAvx2: return LoadAvx2(source, n, out);
    case BlurVectorLevel::kBaseline: break;
  }
#endif
  Load(source, n, out);
}

// Output X is the kernel centred on full-rate x = X·f. The samples a row needs are gathered first,
// edges included, so that the sums need no bounds checks.
template <typename T>
FloatPlanePtr DecimateRows(const SingleChannelImage<T>& source, const Rect& area,
                           const BlurKernel& kernel, int edgeMode, ProgressUpdateSink* progress) {
  const int f = kernel.factor;
  const int r = kernel.Radius();
  const int taps = kernel.length;
  const int x0 = FloorDiv(area.left, f);
  const int x1 = ReducedEnd(area.right, f);
  auto out = std::make_shared<FloatPlane>(Rect(x0, area.top, x1, area.bottom));
  const int n = x1 - x0;
  if (n <= 0 || area.top >= area.bottom) return out;

  // The line is split into its f phases so that every tap is a contiguous
  // multiply-add over the outputs; a few outputs take plain dot products.
  const int perPhase = n + (taps - 1) / f;
  // Tap j of output i reads position i·f + j, so the buffer must reach (n - 1)·f + taps - 1. With
  // f = 4, 25 taps and n = 3, perPhase is 3 + 6 = 9 and size 36, while the last position read is
  // 32.
  const int64_t size = int64_t(perPhase) * f;
  const int64_t lo = int64_t(x0) * f - r;  // full-rate x of line[0]
  // The part of the line the source can fill, as positions in the line. Clamping end to at least
  // begin leaves an empty range when the source lies wholly to one side.
  const int64_t begin = std::clamp<int64_t>(int64_t(source.GetRect().left) - lo, 0, size);
  const int64_t end = std::clamp<int64_t>(int64_t(source.GetRect().right) - lo, begin, size);
  const bool split = n >= kDirectOutputs;
  std::vector<float> line(split ? 0 : static_cast<size_t>(size));
  // Just one of the two buffers is allocated, depending on split.
  std::vector<float> phases(split ? static_cast<size_t>(size) : 0);
  std::vector<const float*> lines(split ? static_cast<size_t>(taps) : 0);
  // Position i·f + j lies in phase j % f at index i + j / f. With f = 4, tap 14 reads phase 2 from
  // index 3 on. The pointers are set once and serve every row, because phases is refilled in place
  // and never resized.
  for (int j = 0; j < taps && split; ++j)
    lines[size_t(j)] = phases.data() + ptrdiff_t(j % f) * perPhase + j / f;

  const ptrdiff_t stride = source.pixelStride;
  for (int y = area.top; y < area.bottom; ++y) {
    Report(progress, y - area.top, area.Height());
    float* o = out->PixelAddress(x0, y);
    if (split) {
      // Straight into the phases: phase m holds line positions i f + m.
      const bool copies = begin < end && edgeMode == 1;
      // Read only when there is data; otherwise lo + begin may name a pixel outside the source.
      const float first = copies ? float(*source.PixelAddress(int(lo + begin), y)) : 0.0f;
      const float last = copies ? float(*source.PixelAddress(int(lo + end - 1), y)) : 0.0f;
      for (int m = 0; m < f; ++m) {
        float* phase = phases.data() + ptrdiff_t(m) * perPhase;
        // Positions i f + m inside [begin, end): i in [iBegin, iEnd).
        const int64_t iBegin = std::clamp<int64_t>((begin - m + f - 1) / f, 0, perPhase);
        // Both bounds are ceilings: m is at most f - 1, so the dividend is never negative and
        // truncation rounds as wanted. With f = 4, m = 2 and end = 11 this gives (11 - 2 + 3) / 4
        // = 3: positions 2, 6 and 10 are inside and 14 is not.
        const int64_t iEnd = std::clamp<int64_t>((end - m + f - 1) / f, iBegin, perPhase);
        std::fill(phase, phase + iBegin, first);
        // A phase may have no position inside the data even though the row has some, and then no
        // pixel address may be formed.
        if (iBegin < iEnd) {
          const T* s = source.PixelAddress(int(lo + iBegin * f + m), y);
          const ptrdiff_t step = ptrdiff_t(f) * stride;
          for (int64_t i = iBegin; i < iEnd; ++i, s += step) phase[i] = float(*s);
        }
        std::fill(phase + iEnd, phase + perPhase, last);
      }
      WeightedLineSum(lines.data(), kernel.taps.get(), taps, o, n);
      continue;
    }
    if (begin < end) {
      const T* s = source.PixelAddress(int(lo + begin), y);
      for (int64_t i = begin; i < end; ++i, s += stride) line[size_t(i)] = float(*s);
    }
    ExtendLine(line.data(), size, begin, end, edgeMode);
    // Same order of additions as the split form.
    for (int i = 0; i < n; ++i) {
      const float* s = line.data() + ptrdiff_t(i) * f;
      float v = 0.0f;
      for (int j = 0; j < taps; ++j) v += kernel.taps[size_t(j)] * s[j];
      o[i] = v;
    }
  }
  return out;
}

// Only the top and bottom of area count here; the output spans all the source's columns. The taps
// point straight at source rows, so nothing is copied.
template <typename T>
FloatPlanePtr DecimateColumns(const SingleChannelImage<T>& source, const Rect& area,
                              const BlurKernel& kernel, int edgeMode,
                              ProgressUpdateSink* progress) {
  const int f = kernel.factor;
  const int r = kernel.Radius();
  const int taps = kernel.length;
  const Rect& sr = source.GetRect();
  const int y0 = FloorDiv(area.top, f);
  const int y1 = ReducedEnd(area.bottom, f);
  auto out = std::make_shared<FloatPlane>(Rect(sr.left, y0, sr.right, y1));
  const int width = sr.Width();
  if (width <= 0 || y1 <= y0) return out;

  const ptrdiff_t stride = source.pixelStride;
  // As long as a source row including its stride, so that the strided sum can read it like any
  // other row.
  const std::vector<T> zero(size_t(width) * size_t(stride), T(0));
  const bool noData = sr.top >= sr.bottom;
  std::vector<const T*> lines(static_cast<size_t>(taps));
  for (int y = y0; y < y1; ++y) {
    Report(progress, y - y0, y1 - y0);
    for (int j = 0; j < taps; ++j) {
      // Tap j of reduced row y, centred on full-rate row y·f. It is 64-bit because the product and
      // the radius may leave int's range near the limits.
      int64_t row = int64_t(y) * f - r + j;
      const bool outside = row < sr.top || row >= sr.bottom;
      // noData is tested first because the clamp below needs a range that is not inverted, and an
      // empty source has no row to repeat.
      if (noData || (outside && edgeMode != 1)) {
        lines[size_t(j)] = zero.data();
        continue;
      }
      row = std::clamp<int64_t>(row, sr.top, sr.bottom - 1);
      lines[size_t(j)] = source.PixelAddress(sr.left, int(row));
    }
    WeightedStridedLineSum(lines.data(), stride, kernel.taps.get(), taps,
                           out->PixelAddress(sr.left, y), width);
  }
  return out;
}

// Output row y = h·f + n uses weight row n over the reduced rows h + 1 - l to h + l. With f = 4, l
// = 5 and y = -3, h is -1 and n is 1, so the taps read rows -5 to 4.
template <typename T>
void InterpolateColumns(const FloatPlane& reduced, SingleChannelImage<T>& target,
                        const Rect& rows, const BlurInterpolator& interpolator, int edgeMode,
                        ProgressUpdateSink* progress, BlurRounding rounding) {
  const int f = interpolator.phases;
  const int count = interpolator.Width();
  const int l = count / 2;
  const Rect& rr = reduced.GetRect();
  const int width = rr.Width();
  if (width <= 0 || rows.top >= rows.bottom) return;

  const std::vector<float> zero(size_t(width), 0.0f);
  std::vector<float> sum(static_cast<size_t>(width));
  std::vector<const float*> lines(static_cast<size_t>(count));
  std::vector<int32_t> rounded;
  const ptrdiff_t stride = target.pixelStride;
  for (int y = rows.top; y < rows.bottom; ++y) {
    Report(progress, y - rows.top, rows.Height());
    const int h = FloorDiv(y, f);
    for (int k = 0; k < count; ++k) {
      int64_t row = int64_t(h) + 1 - l + k;
      const bool outside = row < rr.top || row >= rr.bottom;
      if (rr.top >= rr.bottom || (outside && edgeMode != 1)) {
        lines[size_t(k)] = zero.data();
        continue;
      }
      row = std::clamp<int64_t>(row, rr.top, rr.bottom - 1);
      lines[size_t(k)] = reduced.PixelAddress(rr.left, int(row));
    }
    // Floor division keeps y - h·f within 0 to f - 1 for negative y too, so it is always a valid
    // row of the table.
    WeightedLineSum(lines.data(), interpolator.Row(y - h * f), count, sum.data(), width);
    StoreLine(sum.data(), width, target.PixelAddress(rr.left, y), stride, rounding, rounded);
  }
}

// Outputs with the same phase n share their weights and read neighbouring samples, so each phase
// is one weighted line sum whose results are stored f pixels apart.
template <typename T>
void InterpolateRows(const FloatPlane& source, SingleChannelImage<T>& target, const Rect& area,
                     const BlurInterpolator& interpolator, int edgeMode,
                     ProgressUpdateSink* progress, BlurRounding rounding) {
  const int f = interpolator.phases;
  const int count = interpolator.Width();
  const int l = count / 2;
  if (area.IsEmpty()) return;
  const Rect& sr = source.GetRect();
  const int hMin = FloorDiv(area.left, f);
  const int hMax = FloorDiv(area.right - 1, f);
  // Covers the source's row plus l on each side, and whatever area asks for.
  const int64_t lo = std::min<int64_t>(int64_t(sr.left) - l, int64_t(hMin) + 1 - l);
  // The taps run from hMin + 1 - l to hMax + l, and the added 1 makes the end exclusive.
  const int64_t hi = std::max<int64_t>(int64_t(sr.right) + l, int64_t(hMax) + l + 1);
  const int64_t size = hi - lo;
  const int64_t begin = int64_t(sr.left) - lo;
  // An empty source gives begin == end, which ExtendLine turns into a line of zeros.
  const int64_t end = std::max(begin, int64_t(sr.right) - lo);
  std::vector<float> line(static_cast<size_t>(size));
  std::vector<float> sum(size_t(std::min<int64_t>(hMax - hMin + 1, area.Width())));
  std::vector<const float*> lines(static_cast<size_t>(count));
  std::vector<int32_t> rounded;
  const ptrdiff_t stride = target.pixelStride;

  for (int y = area.top; y < area.bottom; ++y) {
    Report(progress, y - area.top, area.Height());
    if (begin < end) std::copy(source.PixelAddress(sr.left, y),
                               source.PixelAddress(sr.left, y) + (end - begin),
                               line.begin() + begin);
    ExtendLine(line.data(), size, begin, end, edgeMode);
    T* row = target.PixelAddress(area.left, y);
    // One phase: the outputs x = h f + n of the area, h from hs to he.
    auto phase = [&](int n) {
      // The first h is a ceiling and the last a floor. For an area from 10 to 22 with f = 4 and n
      // = 1, hs is 3 and he is 5, so this phase writes x = 13, 17 and 21.
      const int hs = FloorDiv(area.left - n + f - 1, f);
      const int he = FloorDiv(area.right - 1 - n, f);
      const int outputs = he - hs + 1;
      if (outputs <= 0) return;
      for (int k = 0; k < count; ++k)
        lines[size_t(k)] = line.data() + (int64_t(hs) + 1 - l + k - lo);
      WeightedLineSum(lines.data(), interpolator.Row(n), count, sum.data(), outputs);
      StoreLine(sum.data(), outputs, row + (ptrdiff_t(hs) * f + n - area.left) * stride,
                ptrdiff_t(f) * stride, rounding, rounded);
    };
    // An area narrower than f does not meet every phase, so only those its pixels fall on are run,
    // each giving one output.
    if (area.Width() >= f) {
      for (int n = 0; n < f; ++n) phase(n);
    } else {
      for (int x = area.left; x < area.right; ++x) phase(x - FloorDiv(x, f) * f);
    }
  }
}

// The sum writes back over the row it filters, so the originals are first copied into a line with
// r extra samples on each side.
void FilterRows(FloatPlane& reduced, const BlurKernel& kernel, int edgeMode,
                ProgressUpdateSink* progress) {
  const Rect& rr = reduced.GetRect();
  const int width = rr.Width();
  const int r = kernel.Radius();
  const int taps = kernel.length;
  const int64_t size = int64_t(width) + 2 * r;
  std::vector<float> line(static_cast<size_t>(std::max<int64_t>(size, 0)));
  std::vector<const float*> lines(static_cast<size_t>(taps));
  // Output i adds line[i + k] for each k; its middle tap k = r is the sample the output replaces.
  for (int k = 0; k < taps; ++k) lines[size_t(k)] = line.data() + k;
  for (int y = rr.top; y < rr.bottom; ++y) {
    Report(progress, y - rr.top, rr.Height());
    if (width <= 0) continue;
    float* row = reduced.PixelAddress(rr.left, y);
    std::copy(row, row + width, line.begin() + r);
    ExtendLine(line.data(), size, r, r + int64_t(width), edgeMode);
    WeightedLineSum(lines.data(), kernel.taps.get(), taps, row, width);
  }
}

void FilterColumns(FloatPlane& reduced, const BlurKernel& kernel, int edgeMode,
                   ProgressUpdateSink* progress) {
  const Rect& rr = reduced.GetRect();
  const int width = std::max(0, rr.Width());
  const int r = kernel.Radius();
  const int taps = kernel.length;
  // Rows are rewritten top to bottom; the ring keeps the originals of the r
  // rows above the current one.
  const int ringRows = r + 1;
  std::vector<float> ring(size_t(ringRows) * size_t(width));
  const std::vector<float> zero(size_t(width), 0.0f);
  std::vector<float> sum(static_cast<size_t>(width));
  std::vector<const float*> lines(static_cast<size_t>(taps));
  // Row y reuses the slot of row y - r - 1, which no later output needs. With r = 2 there are
  // three slots, and row top + 3 takes over the one that held top.
  auto ringRow = [&](int64_t y) { return ring.data() + ((y - rr.top) % ringRows) * width; };
  for (int y = rr.top; y < rr.bottom; ++y) {
    Report(progress, y - rr.top, rr.Height());
    if (width == 0) continue;
    for (int k = 0; k < taps; ++k) {
      int64_t row = int64_t(y) - r + k;
      if ((row < rr.top || row >= rr.bottom) && edgeMode != 1) {
        lines[size_t(k)] = zero.data();
        continue;
      }
      row = std::clamp<int64_t>(row, rr.top, rr.bottom - 1);
      // Rows above y have been overwritten already, so their originals come from the ring; y and
      // the rows below are still untouched in the image.
      lines[size_t(k)] = row < y ? ringRow(row) : reduced.PixelAddress(rr.left, int(row));
    }
    WeightedLineSum(lines.data(), kernel.taps.get(), taps, sum.data(), width);
    float* row = reduced.PixelAddress(rr.left, y);
    // The order matters: the sum was taken while row y was still original, the original is saved
    // next, and only then is the row overwritten. Swapping the two copies would feed filtered
    // values to the rows below.
    std::copy(row, row + width, ringRow(y));
    std::copy(sum.begin(), sum.end(), row);
  }
}

// The templates are defined in this source file, so other files can link only to the types
// instantiated here. A new sample type has to be added to these lists.
#define DAUBERY_BLUR_PASSES(T)                                                                  \
  template FloatPlanePtr DecimateRows<T>(const SingleChannelImage<T>&, const Rect&,              \
                                         const BlurKernel&, int, ProgressUpdateSink*);           \
  template FloatPlanePtr DecimateColumns<T>(const SingleChannelImage<T>&, const Rect&,           \
                                            const BlurKernel&, int, ProgressUpdateSink*);        \
  template void InterpolateColumns<T>(const FloatPlane&, SingleChannelImage<T>&, const Rect&,    \
                                      const BlurInterpolator&, int, ProgressUpdateSink*,         \
                                      BlurRounding);                                             \
  template void InterpolateRows<T>(const FloatPlane&, SingleChannelImage<T>&, const Rect&,       \
                                   const BlurInterpolator&, int, ProgressUpdateSink*,            \
                                   BlurRounding);

#define DAUBERY_BLUR_STORE(T) \
  template void StoreLine<T>(const float*, int, T*, ptrdiff_t, BlurRounding, std::vector<int32_t>&);
template void LoadSamples<float>(const float*, int, float*);
template void LoadSamples<unsigned short>(const unsigned short*, int, float*);
template void LoadSamples<unsigned char>(const unsigned char*, int, float*);
// There is no float version, as StoreLine never rounds float samples.
template void RoundSums<unsigned short>(const float*, int, int32_t*, BlurRounding);
template void RoundSums<unsigned char>(const float*, int, int32_t*, BlurRounding);
DAUBERY_BLUR_STORE(float)
DAUBERY_BLUR_STORE(unsigned short)
DAUBERY_BLUR_STORE(unsigned char)
#undef DAUBERY_BLUR_STORE

DAUBERY_BLUR_PASSES(float)
DAUBERY_BLUR_PASSES(unsigned short)
DAUBERY_BLUR_PASSES(unsigned char)
#undef DAUBERY_BLUR_PASSES
