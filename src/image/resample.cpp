#include "image/resample.h"

#include "image/fixed_halving.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define DAUBERY_RESAMPLE_AVX2 1
#define DAUBERY_TARGET_AVX2 __attribute__((target("avx2")))
#endif

namespace {

// Whether the AVX2 kernels run where the processor has them; the portable
// kernels beside them give the same samples.
bool wideKernelsEnabled = true;

#if defined(DAUBERY_RESAMPLE_AVX2)
bool UseAvx2() {
  static const bool available = __builtin_cpu_supports("avx2");
  return available && wideKernelsEnabled;
}
#endif

// Four lanes doing exactly the scalar arithmetic (no contraction, same order),
// so a vectorised pass gives the same samples as a scalar one.
typedef float Float4 __attribute__((vector_size(16)));
typedef int32_t Int4 __attribute__((vector_size(16)));

Float4 Load4(const float* p) {
  Float4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void Store4(float* p, Float4 v) { std::memcpy(p, &v, sizeof v); }

// Slack after every float row, so four-lane loads and stores of the last
// pixel stay inside the allocation.
constexpr size_t kRowPad = 4;

constexpr double kPi = 3.141592654;
constexpr double kHalfPi = 1.570796327;
constexpr double kPiSquared = 9.869604403666765;  // the square of the ten-digit pi

// One axis of the centre-aligned mapping.
struct AxisMapping {
  float sourceCentre;
  float destCentre;
  float scale;

  AxisMapping(int sourceStart, int sourceSize, int destStart, int destSize)
      : sourceCentre(float(sourceSize - 1) * 0.5f + float(sourceStart)),
        destCentre(float(destSize - 1) * 0.5f + float(destStart)),
        scale(float(sourceSize) / float(destSize)) {}

  float SourcePosition(int d) const { return (float(d) - destCentre) * scale + sourceCentre; }
};

AxisMapping HorizontalMapping(const Rect& sourceRect, const Rect& destRect) {
  return AxisMapping(sourceRect.left, sourceRect.Width(), destRect.left, destRect.Width());
}

AxisMapping VerticalMapping(const Rect& sourceRect, const Rect& destRect) {
  return AxisMapping(sourceRect.top, sourceRect.Height(), destRect.top, destRect.Height());
}

// floor(v + 0.5), halves upward; kept in int range for rectangles far off.
int NearestIndex(float v) {
  constexpr float kLimit = 1073741824.0f;
  return int(std::clamp(std::floor(v + 0.5f), -kLimit, kLimit));
}

float KernelRange(int filter) { return filter <= kResampleCubic ? 2.0f : 4.0f; }

// The central lobe of sin(pi t) / (pi t) times its half-frequency window.
double Lobe(double t) {
  if (t == 0.0) return 1.0;
  return 2.0 * std::sin(kPi * t) * std::sin(kHalfPi * t) / (kPiSquared * t * t);
}

float KernelValue(int filter, float x, float widening) {
  switch (filter) {
    case kResampleLinear:
      return (1.0f - std::min(x, widening) / widening) / widening;
    case kResampleCubic:
      if (x <= 1.0f) return 1.5f * x * x * x - 2.5f * x * x + 1.0f;
      if (x <= 2.0f) return -0.5f * x * x * x + 2.5f * x * x - 4.0f * x + 2.0f;
      return 0.0f;
    case kResampleLobeWidened:
    case kResampleLobe: {
      // Clamped at f, not 2f: only the central lobe is used.
      const float f = filter == kResampleLobeWidened ? widening : 1.0f;
      const float t = std::min(x, f) / f;
      return float(Lobe(t)) * (1.0f / f);
    }
    default:
      return 0.0f;
  }
}

// The sample at or below distance d, never interpolated.
float TableWeight(const float* table, float lookupScale, float d) {
  const int j = int(d * lookupScale);
  return table[std::min(j, kKernelTableSize - 1)];
}

// trunc(clamp(double(v) + 0.5, 0, maxValue)) without leaving single precision:
// v - trunc(v) is exact, so comparing it with 0.5 rounds as the double sum does.
int RoundSample(float v, float maxValue) {
  v = v > 0.0f ? v : 0.0f;
  v = v < maxValue ? v : maxValue;
  const int n = int(v);
  return n + (v - float(n) >= 0.5f ? 1 : 0);
}

template <typename T>
constexpr float MaxSample() {
  return std::is_same<T, unsigned char>::value ? 255.0f : 32768.0f;
}

// Where the N taps of each output column (or row) read, and with what weight.
template <int N>
struct TapPlan {
  static constexpr int kFirstTap = -(N / 2 - 1);  // -1 for four taps, -3 for eight

  std::vector<int32_t> index;     // N per output: source column (row), 0-based in the source image
  std::vector<float> weight;      // N per output, normalised to sum 1
  std::vector<int32_t> firstTap;  // T + kFirstTap before mirroring: orders the row window

  void Build(int from, int to, const AxisMapping& mapping, int sourceStart, int sourceSize,
             const std::vector<float>& table, float range) {
    const size_t count = size_t(to - from);
    index.resize(count * N);
    weight.resize(count * N);
    firstTap.resize(count);
    const float lookupScale = float(kKernelTableSize - 1) / range;
    // Whole-number ratios repeat a few phases: their weights are made once.
    float madePhase = -1.0f;
    float made[N] = {};
    for (size_t i = 0; i < count; ++i) {
      const float u = mapping.SourcePosition(from + int(i));
      const int t = int(u);  // toward zero
      const float phase = u - float(t);
      if (phase != madePhase) {
        float raw[N];
        float sum = 0.0f;
        for (int k = 0; k < N; ++k) {
          raw[k] = TableWeight(table.data(), lookupScale, std::fabs(phase - float(kFirstTap + k)));
          sum += raw[k];
        }
        // The tap nearest u is within half a pixel and always has weight.
        const float norm = 1.0f / sum;
        for (int k = 0; k < N; ++k) made[k] = raw[k] * norm;
        madePhase = phase;
      }
      const int lowest = t + kFirstTap - sourceStart;
      const bool inside = lowest >= 0 && lowest + N - 1 <= sourceSize - 1;
      for (int k = 0; k < N; ++k) {
        weight[i * N + k] = made[k];
        index[i * N + k] = inside ? lowest + k : MirrorIndex(lowest + k, 0, sourceSize - 1);
      }
      firstTap[i] = t + kFirstTap;
    }
  }
};

#if defined(DAUBERY_RESAMPLE_AVX2)
DAUBERY_TARGET_AVX2 void ToFloatAvx2(const unsigned char* __restrict in, size_t count, float* __restrict out,
                                     ptrdiff_t ahead) {
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    if (i % 64 == 0) _mm_prefetch(reinterpret_cast<const char*>(in + i) + ahead, _MM_HINT_T0);
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + i));
    _mm256_storeu_ps(out + i, _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(bytes)));
  }
  for (; i < count; ++i) out[i] = float(in[i]);
}

DAUBERY_TARGET_AVX2 void ToFloatAvx2(const unsigned short* __restrict in, size_t count, float* __restrict out,
                                     ptrdiff_t ahead) {
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    if (i % 32 == 0) _mm_prefetch(reinterpret_cast<const char*>(in + i) + ahead, _MM_HINT_T0);
    const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    _mm256_storeu_ps(out + i, _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(words)));
  }
  for (; i < count; ++i) out[i] = float(in[i]);
}
#endif

// The samples of one row as floats. Rows are read in order, but the hardware
// prefetcher loses the stream between them: each 64-byte piece asks for the
// piece `ahead` bytes on (the next row), which never faults.
template <typename T>
void ToFloat(const T* __restrict in, int pixels, int pixelStride, int channels, float* __restrict out,
             ptrdiff_t ahead) {
  if (pixelStride == channels) {
    const size_t count = size_t(pixels) * size_t(channels);
#if defined(DAUBERY_RESAMPLE_AVX2)
    if (UseAvx2()) {
      ToFloatAvx2(in, count, out, ahead);
      return;
    }
#endif
    constexpr size_t kPiece = 64 / sizeof(T);
    for (size_t i = 0; i < count; i += kPiece) {
      __builtin_prefetch(reinterpret_cast<const char*>(in + i) + ahead);
      for (size_t j = i; j < std::min(i + kPiece, count); ++j) out[j] = float(in[j]);
    }
    return;
  }
  for (int p = 0; p < pixels; ++p, in += pixelStride, out += channels)
    for (int c = 0; c < channels; ++c) out[c] = float(in[c]);
}

Float4 Splat(float v) { return Float4{v, v, v, v}; }

// The horizontal taps of one pass, laid out for FilterRow: float offsets into
// the converted row and weights splatted to four lanes. Columns whose taps are
// consecutive pixels (all but a few near the image edges) use one offset.
template <int N>
struct ColumnTaps {
  std::vector<int32_t> offsets;  // N per output pixel
  std::vector<Float4> weights;   // N per output pixel
  int consecutiveFrom = 0;       // [consecutiveFrom, consecutiveTo): taps at offset + k * channels
  int consecutiveTo = 0;
  // Whole-number size ratios give every consecutive column the same weights
  // and a fixed step between first taps: then the weights stay in registers.
  bool uniform = false;
  int32_t uniformStep = 0;  // floats between the first taps of neighbouring columns
};

// Bitwise equality of N weights, inline: the set-up of a band compares every
// column with its neighbour, and a library call per column costs more than
// the comparison.
template <int N>
bool SameWeights(const float* a, const float* b) {
  uint32_t x[N], y[N];
  std::memcpy(x, a, sizeof(x));
  std::memcpy(y, b, sizeof(y));
  uint32_t differ = 0;
  for (int k = 0; k < N; ++k) differ |= x[k] ^ y[k];
  return differ == 0;
}

// The columns whose taps read consecutive pixels, and whether they share
// their weights and a fixed step (in pixels) between first taps.
struct ColumnRun {
  int from = 0;
  int to = 0;
  bool uniform = false;
  int32_t step = 0;
};

template <int N>
ColumnRun FindColumnRun(const TapPlan<N>& plan) {
  const int width = int(plan.firstTap.size());
  auto consecutive = [&](int x) {
    const int32_t* index = &plan.index[size_t(x) * N];
    for (int k = 1; k < N; ++k)
      if (index[k] != index[0] + k) return false;
    return true;
  };
  ColumnRun run;
  int from = 0, to = width;
  while (from < to && !consecutive(from)) ++from;
  while (to > from && !consecutive(to - 1)) --to;
  if (to - from < 2) {
    run.from = from;
    run.to = to;
    return run;
  }
  // One pass over the inside: mirrored taps there leave no fast range.
  const int32_t step = plan.index[size_t(from + 1) * N] - plan.index[size_t(from) * N];
  const float* first = &plan.weight[size_t(from) * N];
  bool allConsecutive = true, uniform = true;
  for (int x = from + 1; x < to; ++x) {
    allConsecutive &= consecutive(x);
    uniform &= plan.index[size_t(x) * N] - plan.index[size_t(x - 1) * N] == step &&
               SameWeights<N>(&plan.weight[size_t(x) * N], first);
  }
  if (!allConsecutive) return run;
  run.from = from;
  run.to = to;
  run.uniform = uniform;
  run.step = step;
  return run;
}

template <int N>
void LayOutColumns(ColumnTaps<N>& out, const TapPlan<N>& plan, int firstColumn, int channels) {
  out.offsets.resize(plan.index.size());
  out.weights.resize(plan.weight.size());
  for (size_t i = 0; i < plan.index.size(); ++i) {
    out.offsets[i] = (plan.index[i] - firstColumn) * channels;
    out.weights[i] = Splat(plan.weight[i]);
  }
  const ColumnRun run = FindColumnRun(plan);
  out.consecutiveFrom = run.from;
  out.consecutiveTo = run.to;
  out.uniform = run.uniform;
  out.uniformStep = run.step * channels;
}

// Output pixels [from, to) of one converted source row, with four lanes per
// pixel: the surplus lanes land in the next pixel's slot (rewritten next) or
// in the row's slack.
template <int N, int C>
void FilterPixels(const float* in, const ColumnTaps<N>& taps, int from, int to, bool consecutive, float* out) {
  const int32_t* offsets = taps.offsets.data() + size_t(from) * N;
  const Float4* weights = taps.weights.data() + size_t(from) * N;
  out += size_t(from) * C;
  for (int x = from; x < to; ++x, offsets += N, weights += N, out += C) {
    Float4 acc;
    if (consecutive) {
      const float* p = in + offsets[0];
      acc = weights[0] * Load4(p);
      for (int k = 1; k < N; ++k) acc += weights[k] * Load4(p + k * C);
    } else {
      acc = weights[0] * Load4(in + offsets[0]);
      for (int k = 1; k < N; ++k) acc += weights[k] * Load4(in + offsets[k]);
    }
    Store4(out, acc);
  }
}

// The consecutive range of a uniform row: the same sums as FilterPixels.
template <int N, int C>
void FilterPixelsUniform(const float* in, const ColumnTaps<N>& taps, float* out) {
  const int from = taps.consecutiveFrom, to = taps.consecutiveTo;
  Float4 weights[N];
  for (int k = 0; k < N; ++k) weights[k] = taps.weights[size_t(from) * N + k];
  const float* p = in + taps.offsets[size_t(from) * N];
  const ptrdiff_t step = taps.uniformStep;
  out += size_t(from) * C;
  for (int x = from; x < to; ++x, p += step, out += C) {
    Float4 acc = weights[0] * Load4(p);
    for (int k = 1; k < N; ++k) acc += weights[k] * Load4(p + k * C);
    Store4(out, acc);
  }
}

#if defined(DAUBERY_RESAMPLE_AVX2)
// Four floats at q in the low half, four at q + step in the high half.
DAUBERY_TARGET_AVX2 inline __m256 LoadPair(const float* q, ptrdiff_t step) {
  return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(q)), _mm_loadu_ps(q + step), 1);
}

// FilterPixelsUniform with two output pixels per register, pixel x in the low
// half and x + 1 in the high half; the low half is stored first, so the high
// half overwrites its surplus lane. An odd last pixel goes four lanes wide.
template <int N, int C>
DAUBERY_TARGET_AVX2 void FilterPixelsUniformAvx2(const float* in, const ColumnTaps<N>& taps, float* out) {
  const int from = taps.consecutiveFrom, to = taps.consecutiveTo;
  __m256 weights[N];
  for (int k = 0; k < N; ++k) weights[k] = _mm256_set1_ps(taps.weights[size_t(from) * N + k][0]);
  const float* p = in + taps.offsets[size_t(from) * N];
  const ptrdiff_t step = taps.uniformStep;
  out += size_t(from) * C;
  int x = from;
  for (; x + 2 <= to; x += 2, p += 2 * step, out += 2 * C) {
    __m256 acc = _mm256_mul_ps(weights[0], LoadPair(p, step));
    for (int k = 1; k < N; ++k) acc = _mm256_add_ps(acc, _mm256_mul_ps(weights[k], LoadPair(p + k * C, step)));
    _mm_storeu_ps(out, _mm256_castps256_ps128(acc));
    _mm_storeu_ps(out + C, _mm256_extractf128_ps(acc, 1));
  }
  if (x < to) {
    __m128 acc = _mm_mul_ps(_mm256_castps256_ps128(weights[0]), _mm_loadu_ps(p));
    for (int k = 1; k < N; ++k)
      acc = _mm_add_ps(acc, _mm_mul_ps(_mm256_castps256_ps128(weights[k]), _mm_loadu_ps(p + k * C)));
    _mm_storeu_ps(out, acc);
  }
}
#endif

template <int N, int C>
void FilterRowLanes(const float* in, const ColumnTaps<N>& taps, int width, float* out) {
  FilterPixels<N, C>(in, taps, 0, taps.consecutiveFrom, false, out);
#if defined(DAUBERY_RESAMPLE_AVX2)
  if (taps.uniform && C >= 3 && UseAvx2())
    FilterPixelsUniformAvx2<N, C>(in, taps, out);
  else
#endif
  if (taps.uniform)
    FilterPixelsUniform<N, C>(in, taps, out);
  else
    FilterPixels<N, C>(in, taps, taps.consecutiveFrom, taps.consecutiveTo, true, out);
  FilterPixels<N, C>(in, taps, taps.consecutiveTo, width, false, out);
}

// Horizontal filtering of one converted source row into `width` pixels: for
// each channel, the weighted taps summed in tap order.
template <int N>
void FilterRow(const float* in, const ColumnTaps<N>& taps, int width, int channels, float* out) {
  switch (channels) {
    case 2: FilterRowLanes<N, 2>(in, taps, width, out); return;
    case 3: FilterRowLanes<N, 3>(in, taps, width, out); return;
    case 4: FilterRowLanes<N, 4>(in, taps, width, out); return;
    default: break;
  }
  const int32_t* offsets = taps.offsets.data();
  const Float4* weights = taps.weights.data();
  for (int x = 0; x < width; ++x, offsets += N, weights += N, out += channels) {
    for (int c = 0; c < channels; ++c) {
      float acc = weights[0][0] * in[offsets[0] + c];
      for (int k = 1; k < N; ++k) acc += weights[k][0] * in[offsets[k] + c];
      out[c] = acc;
    }
  }
}

// Columns before and after the consecutive range (mirrored taps near the
// edges), with the same sums as FilterRow.
template <int N>
void FilterEdgeColumns(const float* in, const ColumnTaps<N>& taps, int from, int to, int channels, float* out) {
  switch (channels) {
    case 2: FilterPixels<N, 2>(in, taps, from, to, false, out); return;
    case 3: FilterPixels<N, 3>(in, taps, from, to, false, out); return;
    case 4: FilterPixels<N, 4>(in, taps, from, to, false, out); return;
    default: break;
  }
  const int32_t* offsets = taps.offsets.data() + size_t(from) * N;
  const Float4* weights = taps.weights.data() + size_t(from) * N;
  out += size_t(from) * size_t(channels);
  for (int x = from; x < to; ++x, offsets += N, weights += N, out += channels) {
    for (int c = 0; c < channels; ++c) {
      float acc = weights[0][0] * in[offsets[0] + c];
      for (int k = 1; k < N; ++k) acc += weights[k][0] * in[offsets[k] + c];
      out[c] = acc;
    }
  }
}

// Exact 2:1 rows. With a uniform step of two pixels the four taps of column
// from + x are pixel pairs x and x + 1 of the run that starts at the first
// tap, so the row is converted into its even and odd pixels and every tap
// becomes a plain run of samples: full-width lanes, no gathering, and the same
// products and sums in the same order as FilterPixelsUniform.
bool pairRowsEnabled = true;

constexpr int kPairBlock = 256;  // output pixels per block: both planes stay in L1
constexpr size_t kPlanePad = 8;  // slack for the eight-lane stores of the last chunk

template <typename T>
void SplitPairs(const T* __restrict in, int pixelStride, int channels, int pairs, float* __restrict even,
                float* __restrict odd) {
  for (int p = 0; p < pairs; ++p, in += 2 * pixelStride, even += channels, odd += channels) {
    for (int c = 0; c < channels; ++c) {
      even[c] = float(in[c]);
      odd[c] = float(in[pixelStride + c]);
    }
  }
}

#if defined(DAUBERY_RESAMPLE_AVX2)
// Byte shuffles that gather the even and the odd pixels of one 16-byte load:
// sample i of a plane comes from pair i / C, channel i % C; -1 writes zero.
void PairMasks(int channels, int pairsPerLoad, int sampleBytes, int oddStart, char (&evenMask)[16],
               char (&oddMask)[16]) {
  std::fill(std::begin(evenMask), std::end(evenMask), char(-1));
  std::fill(std::begin(oddMask), std::end(oddMask), char(-1));
  for (int i = 0; i < pairsPerLoad * channels; ++i) {
    const int source = (i / channels) * 2 * channels + i % channels;
    for (int b = 0; b < sampleBytes; ++b) {
      evenMask[i * sampleBytes + b] = char(source * sampleBytes + b);
      (oddStart == 0 ? oddMask : evenMask)[oddStart + i * sampleBytes + b] =
          char((source + channels) * sampleBytes + b);
    }
  }
}

// Whole 16-byte loads that stay inside the pairs' samples; returns the pairs done.
// 8-bit: two pairs of RGB or 16 bytes of pairs per load, each plane's part
// widened to eight floats (the surplus lanes are overwritten next).
DAUBERY_TARGET_AVX2 int SplitPairsAvx2(const unsigned char* __restrict in, int channels, int pairs,
                                       float* __restrict even, float* __restrict odd, ptrdiff_t ahead) {
  const int perLoad = channels == 3 ? 2 : 8 / channels;
  char evenMask[16], oddMask[16];
  PairMasks(channels, perLoad, 1, 0, evenMask, oddMask);
  const __m128i em = _mm_loadu_si128(reinterpret_cast<const __m128i*>(evenMask));
  const __m128i om = _mm_loadu_si128(reinterpret_cast<const __m128i*>(oddMask));
  const size_t bytes = size_t(pairs) * 2 * size_t(channels);
  const size_t step = size_t(perLoad) * 2 * size_t(channels);
  int p = 0;
  unsigned loads = 0;
  for (size_t at = 0; at + 16 <= bytes; at += step, p += perLoad, ++loads) {
    if (loads % 4 == 0) _mm_prefetch(reinterpret_cast<const char*>(in + at) + ahead, _MM_HINT_T0);
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
    const size_t to = size_t(p) * size_t(channels);
    _mm256_storeu_ps(even + to, _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_shuffle_epi8(v, em))));
    _mm256_storeu_ps(odd + to, _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_shuffle_epi8(v, om))));
  }
  return p;
}

// 16-bit: the even samples go to the low eight bytes and the odd ones to the
// high eight, widened together; one pair of RGB or eight samples per load.
DAUBERY_TARGET_AVX2 int SplitPairsAvx2(const unsigned short* __restrict in, int channels, int pairs,
                                       float* __restrict even, float* __restrict odd, ptrdiff_t ahead) {
  const int perLoad = channels == 3 ? 1 : 4 / channels;
  char mask[16], unused[16];
  PairMasks(channels, perLoad, 2, 8, mask, unused);
  const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask));
  const size_t samples = size_t(pairs) * 2 * size_t(channels);
  const size_t step = size_t(perLoad) * 2 * size_t(channels);
  int p = 0;
  unsigned loads = 0;
  for (size_t at = 0; at + 8 <= samples; at += step, p += perLoad, ++loads) {
    if (loads % 4 == 0) _mm_prefetch(reinterpret_cast<const char*>(in + at) + ahead, _MM_HINT_T0);
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
    const __m256 f = _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(_mm_shuffle_epi8(v, m)));
    const size_t to = size_t(p) * size_t(channels);
    _mm_storeu_ps(even + to, _mm256_castps256_ps128(f));
    _mm_storeu_ps(odd + to, _mm256_extractf128_ps(f, 1));
  }
  return p;
}

DAUBERY_TARGET_AVX2 size_t FilterPairsAvx2(const float* even, const float* odd, size_t samples, size_t channels,
                                           const float* w, float* out) {
  const __m256 w0 = _mm256_set1_ps(w[0]), w1 = _mm256_set1_ps(w[1]), w2 = _mm256_set1_ps(w[2]),
               w3 = _mm256_set1_ps(w[3]);
  size_t i = 0;
  for (; i + 8 <= samples; i += 8) {
    __m256 acc = _mm256_mul_ps(w0, _mm256_loadu_ps(even + i));
    acc = _mm256_add_ps(acc, _mm256_mul_ps(w1, _mm256_loadu_ps(odd + i)));
    acc = _mm256_add_ps(acc, _mm256_mul_ps(w2, _mm256_loadu_ps(even + i + channels)));
    acc = _mm256_add_ps(acc, _mm256_mul_ps(w3, _mm256_loadu_ps(odd + i + channels)));
    _mm256_storeu_ps(out + i, acc);
  }
  return i;
}
#endif

template <typename T>
void SplitPairsAnyKernel(const T* in, int pixelStride, int channels, int pairs, float* even, float* odd,
                         ptrdiff_t ahead) {
  int done = 0;
#if defined(DAUBERY_RESAMPLE_AVX2)
  if (pixelStride == channels && channels <= 4 && UseAvx2())
    done = SplitPairsAvx2(in, channels, pairs, even, odd, ahead);
#else
  (void)ahead;
#endif
  SplitPairs(in + size_t(done) * 2 * size_t(pixelStride), pixelStride, channels, pairs - done,
             even + size_t(done) * size_t(channels), odd + size_t(done) * size_t(channels));
}

// out[i] = w0 even[i] + w1 odd[i] + w2 even[i + C] + w3 odd[i + C], summed in that order.
void FilterPairs(const float* even, const float* odd, size_t samples, size_t channels, const float* w,
                 float* out) {
  size_t i = 0;
#if defined(DAUBERY_RESAMPLE_AVX2)
  if (UseAvx2()) i = FilterPairsAvx2(even, odd, samples, channels, w, out);
#endif
  const Float4 w0 = Splat(w[0]), w1 = Splat(w[1]), w2 = Splat(w[2]), w3 = Splat(w[3]);
  for (; i + 4 <= samples; i += 4) {
    Float4 acc = w0 * Load4(even + i);
    acc += w1 * Load4(odd + i);
    acc += w2 * Load4(even + i + channels);
    acc += w3 * Load4(odd + i + channels);
    Store4(out + i, acc);
  }
  for (; i < samples; ++i) {
    float acc = w[0] * even[i];
    acc += w[1] * odd[i];
    acc += w[2] * even[i + channels];
    acc += w[3] * odd[i + channels];
    out[i] = acc;
  }
}

// One source row of an exact 2:1 pass: the edge columns from the converted
// pixels they read, the consecutive range block by block through the planes.
template <typename T, int N>
class PairRowFilter {
 public:
  PairRowFilter(const ColumnTaps<N>& taps, int width, int spanPixels, int channels)
      : taps_(taps), width_(width), channels_(channels), firstPixel_(taps.offsets[size_t(taps.consecutiveFrom) * N] / channels),
        headPixels_(0), tailFirst_(spanPixels), spanPixels_(spanPixels),
        even_(size_t(kPairBlock + 1) * size_t(channels) + kPlanePad),
        odd_(size_t(kPairBlock + 1) * size_t(channels) + kPlanePad) {
    for (int x = 0; x < width; ++x) {
      if (x >= taps.consecutiveFrom && x < taps.consecutiveTo) continue;
      for (int k = 0; k < N; ++k) {
        const int pixel = taps.offsets[size_t(x) * N + k] / channels;
        if (x < taps.consecutiveFrom) headPixels_ = std::max(headPixels_, pixel + 1);
        else tailFirst_ = std::min(tailFirst_, pixel);
      }
    }
    weights_[0] = taps.weights[size_t(taps.consecutiveFrom) * N][0];
    for (int k = 1; k < 4; ++k) weights_[k] = taps.weights[size_t(taps.consecutiveFrom) * N + k][0];
  }

  // `row` is the first converted pixel of the source row; `converted` holds
  // the span's floats for the edge columns.
  void operator()(const T* row, int pixelStride, ptrdiff_t ahead, float* converted, float* out) {
    const int c = channels_;
    if (headPixels_ > 0) ToFloat(row, headPixels_, pixelStride, c, converted, ahead);
    if (tailFirst_ < spanPixels_)
      ToFloat(row + size_t(tailFirst_) * size_t(pixelStride), spanPixels_ - tailFirst_, pixelStride, c,
              converted + size_t(tailFirst_) * size_t(c), ahead);
    FilterEdgeColumns<N>(converted, taps_, 0, taps_.consecutiveFrom, c, out);
    for (int from = taps_.consecutiveFrom; from < taps_.consecutiveTo; from += kPairBlock) {
      const int count = std::min(kPairBlock, taps_.consecutiveTo - from);
      const int pixel = firstPixel_ + 2 * (from - taps_.consecutiveFrom);
      SplitPairsAnyKernel(row + size_t(pixel) * size_t(pixelStride), pixelStride, c, count + 1, even_.data(),
                          odd_.data(), ahead);
      FilterPairs(even_.data(), odd_.data(), size_t(count) * size_t(c), size_t(c), weights_,
                  out + size_t(from) * size_t(c));
    }
    FilterEdgeColumns<N>(converted, taps_, taps_.consecutiveTo, width_, c, out);
  }

 private:
  const ColumnTaps<N>& taps_;
  int width_;
  int channels_;
  int firstPixel_;  // the first tap of the consecutive range, in span pixels
  int headPixels_;  // span pixels [0, headPixels_) feed the columns before the range
  int tailFirst_;   // span pixels [tailFirst_, spanPixels_) feed those after it
  int spanPixels_;
  std::vector<float> even_;
  std::vector<float> odd_;
  float weights_[4];
};

// Rounds four sums to samples: clamp, then halves upward (see RoundSample).
template <typename T>
Int4 RoundLanes(Float4 acc) {
  constexpr float kMax = MaxSample<T>();
  acc = acc > Splat(0.0f) ? acc : Splat(0.0f);
  acc = acc < Splat(kMax) ? acc : Splat(kMax);
  Int4 n = __builtin_convertvector(acc, Int4);
  n -= (acc - __builtin_convertvector(n, Float4)) >= Splat(0.5f);  // true is -1
  return n;
}

// Stores sixteen rounded samples (already within the sample range).
void StoreSamples(unsigned char* out, const Int4 (&q)[4]) {
#if defined(__SSE2__)
  const __m128i low = _mm_packs_epi32(__m128i(q[0]), __m128i(q[1]));
  const __m128i high = _mm_packs_epi32(__m128i(q[2]), __m128i(q[3]));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(low, high));
#else
  for (int v = 0; v < 4; ++v)
    for (int lane = 0; lane < 4; ++lane) out[4 * v + lane] = (unsigned char)(q[v][lane]);
#endif
}

void StoreSamples(unsigned short* out, const Int4 (&q)[4]) {
#if defined(__SSE2__)
  // 0..32768 does not fit a signed 16-bit pack: shift by 32768, pack, flip back.
  const __m128i bias = _mm_set1_epi32(32768);
  const __m128i flip = _mm_set1_epi16(short(0x8000));
  for (int v = 0; v < 4; v += 2) {
    const __m128i packed = _mm_packs_epi32(_mm_sub_epi32(__m128i(q[v]), bias), _mm_sub_epi32(__m128i(q[v + 1]), bias));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * v), _mm_xor_si128(packed, flip));
  }
#else
  for (int v = 0; v < 4; ++v)
    for (int lane = 0; lane < 4; ++lane) out[4 * v + lane] = (unsigned short)(q[v][lane]);
#endif
}

#if defined(DAUBERY_RESAMPLE_AVX2)
// Eight sums rounded as RoundLanes does: max and min keep the first operand
// only when the comparison holds, so NaN becomes 0 as there.
template <typename T>
DAUBERY_TARGET_AVX2 __m256i RoundLanesAvx2(__m256 acc) {
  acc = _mm256_max_ps(acc, _mm256_setzero_ps());
  acc = _mm256_min_ps(acc, _mm256_set1_ps(MaxSample<T>()));
  const __m256i n = _mm256_cvttps_epi32(acc);
  const __m256 fraction = _mm256_sub_ps(acc, _mm256_cvtepi32_ps(n));
  return _mm256_sub_epi32(n, _mm256_castps_si256(_mm256_cmp_ps(fraction, _mm256_set1_ps(0.5f), _CMP_GE_OQ)));
}

// Sixteen samples from two lane sets already within the sample range; the
// packs work per 128-bit half, so the quarters are put back in order.
DAUBERY_TARGET_AVX2 void StoreSamplesAvx2(unsigned char* out, __m256i a, __m256i b) {
  const __m256i words = _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), 0xD8);
  const __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
}

DAUBERY_TARGET_AVX2 void StoreSamplesAvx2(unsigned short* out, __m256i a, __m256i b) {
  const __m256i words = _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), words);
}

// CombineRows eight lanes wide; returns how many samples it did.
template <int N, typename T>
DAUBERY_TARGET_AVX2 size_t CombineRowsAvx2(float* const* window, const float* rowWeights, size_t count,
                                           T* __restrict out) {
  __m256 weights[N];
  for (int k = 0; k < N; ++k) weights[k] = _mm256_set1_ps(rowWeights[k]);
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    __m256i q[2];
    for (int v = 0; v < 2; ++v) {
      __m256 acc = _mm256_mul_ps(weights[0], _mm256_loadu_ps(window[0] + i + 8 * v));
      for (int k = 1; k < N; ++k)
        acc = _mm256_add_ps(acc, _mm256_mul_ps(weights[k], _mm256_loadu_ps(window[k] + i + 8 * v)));
      q[v] = RoundLanesAvx2<T>(acc);
    }
    StoreSamplesAvx2(out + i, q[0], q[1]);
  }
  return i;
}
#endif

// Vertical combination of the window's N rows, rounded and clamped.
template <int N, typename T>
void CombineRows(float* const* window, const float* rowWeights, size_t count, T* __restrict out) {
  size_t i = 0;
#if defined(DAUBERY_RESAMPLE_AVX2)
  if (UseAvx2()) i = CombineRowsAvx2<N>(window, rowWeights, count, out);
#endif
  const float* rows[N];
  Float4 weights[N];
  for (int k = 0; k < N; ++k) {
    rows[k] = window[k];
    weights[k] = Splat(rowWeights[k]);
  }
  for (; i + 16 <= count; i += 16) {
    Int4 q[4];
    for (int v = 0; v < 4; ++v) {
      Float4 acc = weights[0] * Load4(rows[0] + i + 4 * v);
      for (int k = 1; k < N; ++k) acc += weights[k] * Load4(rows[k] + i + 4 * v);
      q[v] = RoundLanes<T>(acc);
    }
    StoreSamples(out + i, q);
  }
  for (; i < count; ++i) {
    float acc = rowWeights[0] * rows[0][i];
    for (int k = 1; k < N; ++k) acc += rowWeights[k] * rows[k][i];
    out[i] = T(RoundSample(acc, MaxSample<T>()));
  }
}

// Exact 2:1 passes in integers: the horizontal pass reads the samples
// themselves, so no source row is converted to floats. Tap plans and the row
// window are those of the float pass; every sample is within one code value
// of it.
bool fixedHalvingEnabled = true;

bool WideKernels() {
#if defined(DAUBERY_RESAMPLE_AVX2)
  return UseAvx2();
#else
  return false;
#endif
}

// The 16-bit pass on pair rows: a window of two, the pairs of taps 0, 1 and
// 2, 3; an exact halving moves it by one pair per output row.
template <typename TapsOf>
void PairedHalvingRows(Image<unsigned short>& destination, const Image<unsigned short>& source,
                       const fixed_halving::Columns& plan, const TapPlan<4>& rows, int channels, TapsOf tapsOf) {
  const Rect& dr = destination.GetRect();
  const Rect& sr = source.GetRect();
  const size_t pairWords = 2 * size_t(dr.Width()) * size_t(channels) + 16;
  const std::unique_ptr<int16_t[]> ring(new int16_t[2 * pairWords]);
  int16_t* window[2] = {ring.get(), ring.get() + pairWords};
  const bool wide = WideKernels();
  // The next pair of rows is prefetched while this one is filtered.
  const ptrdiff_t ahead = 2 * ptrdiff_t(source.buffer.rowBytes);
  auto filterPair = [&](const int32_t* tapRows, int16_t* out) {
    fixed_halving::FilterRowPair(source.PixelAddress(sr.left, sr.top + tapRows[0]),
                                 source.PixelAddress(sr.left, sr.top + tapRows[1]), source.pixelStride, channels,
                                 sr.Width(), ahead, plan, dr.Width(), out, wide);
  };
  fixed_halving::Taps rowTaps;
  bool windowEmpty = true;
  int windowFirst = 0;
  for (int j = 0; j < dr.Height(); ++j) {
    const int first = rows.firstTap[size_t(j)];
    const int32_t* tapRows = &rows.index[size_t(j) * 4];
    if (!windowEmpty && first == windowFirst + 2) {
      std::swap(window[0], window[1]);
      filterPair(tapRows + 2, window[1]);
    } else if (windowEmpty || first != windowFirst) {
      filterPair(tapRows, window[0]);
      filterPair(tapRows + 2, window[1]);
    }
    windowFirst = first;
    windowEmpty = false;
    rowTaps = tapsOf(j, rowTaps);
    fixed_halving::CombineRowPair(window[0], window[1], rowTaps, size_t(dr.Width()) * size_t(channels),
                                  destination.PixelAddress(dr.left, dr.top + j), wide);
  }
}

template <typename T>
void FixedHalvingPass(Image<T>& destination, const Image<T>& source, TapPlan<4>& columns,
                      const TapPlan<4>& rows, int channels) {
  const Rect& dr = destination.GetRect();
  const Rect& sr = source.GetRect();
  const int width = dr.Width();
  const ColumnRun run = FindColumnRun(columns);
  fixed_halving::Columns plan;
  plan.index = std::move(columns.index);
  if (run.uniform && run.step == 2) {
    plan.runFrom = run.from;
    plan.runTo = run.to;
    plan.runFirst = plan.index[size_t(plan.runFrom) * 4];
  }
  // The run's columns share one set of weights (FindColumnRun compared
  // them), so only its first and the few columns outside it are quantised:
  // a band's set-up stays short beside its rows.
  auto outside = [&](int i) { return i < plan.runFrom ? i : i + (plan.runTo - plan.runFrom); };
  const int outsideCount = width - (plan.runTo - plan.runFrom);
  const bool hasRun = plan.runTo > plan.runFrom;
  // 8-bit sums stay whole when every column's weights allow it. All columns
  // of an exact halving have the same weights, so every tile agrees.
  bool whole = std::is_same<T, unsigned char>::value;
  fixed_halving::Taps probe;
  if (whole && hasRun) whole = fixed_halving::QuantiseWhole(&columns.weight[size_t(plan.runFrom) * 4], probe);
  for (int i = 0; i < outsideCount && whole; ++i) {
    const int x = outside(i);
    const float* weights = &columns.weight[size_t(x) * 4];
    if (i == 0 || x != outside(i - 1) + 1 || !SameWeights<4>(weights, weights - 4))
      whole = fixed_halving::QuantiseWhole(weights, probe);
  }
  auto quantise = [&](const float* weights) {
    fixed_halving::Taps t;
    if (!whole || !fixed_halving::QuantiseWhole(weights, t)) t = fixed_halving::Quantise<T>(weights);
    return t;
  };
  plan.taps.resize(size_t(outsideCount));
  for (int i = 0; i < outsideCount; ++i) {
    const int x = outside(i);
    const float* weights = &columns.weight[size_t(x) * 4];
    if (i > 0 && x == outside(i - 1) + 1 && SameWeights<4>(weights, weights - 4))
      plan.taps[size_t(i)] = plan.taps[size_t(i - 1)];
    else
      plan.taps[size_t(i)] = quantise(weights);
  }
  if (hasRun) plan.runTaps = quantise(&columns.weight[size_t(plan.runFrom) * 4]);

  const size_t rowSamples = size_t(width) * size_t(channels);
  const bool wide = WideKernels();
  const bool packed = destination.pixelStride == channels;
  auto tapsOf = [&](int j, const fixed_halving::Taps& previous) {
    const float* weights = &rows.weight[size_t(j) * 4];
    return j > 0 && SameWeights<4>(weights, weights - 4) ? previous : fixed_halving::Quantise<T>(weights);
  };
  if constexpr (std::is_same<T, unsigned short>::value) {
    if (packed && fixed_halving::PairedRowsFit(channels, source.pixelStride, plan, wide)) {
      PairedHalvingRows(destination, source, plan, rows, channels, tapsOf);
      return;
    }
  }
  // Four rows of the window and two more for the next output row's fresh rows.
  // Left unset: every row is filtered before it is combined.
  const std::unique_ptr<int16_t[]> ring(new int16_t[6 * rowSamples]);
  int16_t* window[6];
  for (int k = 0; k < 6; ++k) window[k] = ring.get() + size_t(k) * rowSamples;
  std::vector<int32_t> scratch;
  std::vector<T> unpacked(packed ? 0 : rowSamples);
  auto filterRow = [&](int row, int16_t* out) {
    fixed_halving::FilterRow(source.PixelAddress(sr.left, sr.top + row), source.pixelStride, channels, sr.Width(),
                             source.buffer.rowBytes, plan, width, out, scratch, wide);
  };

  fixed_halving::Taps rowTaps;
  bool windowEmpty = true;
  int windowFirst = 0;
  for (int j = 0; j < dr.Height(); ++j) {
    const int first = rows.firstTap[size_t(j)];
    const int32_t* tapRows = &rows.index[size_t(j) * 4];
    if (windowEmpty || first > windowFirst) {
      const int fresh = windowEmpty ? 4 : std::min(first - windowFirst, 4);
      std::rotate(window, window + fresh, window + 4);
      for (int k = 4 - fresh; k < 4; ++k) filterRow(tapRows[k], window[k]);
      windowFirst = first;
      windowEmpty = false;
    }
    rowTaps = tapsOf(j, rowTaps);
    T* out = destination.PixelAddress(dr.left, dr.top + j);
    if (packed && j + 1 < dr.Height() && rows.firstTap[size_t(j + 1)] == first + 2) {
      // The next row keeps rows 2 and 3 and adds two: both rows in one step.
      const int32_t* nextRows = &rows.index[size_t(j + 1) * 4];
      filterRow(nextRows[2], window[4]);
      filterRow(nextRows[3], window[5]);
      const fixed_halving::Taps nextTaps = tapsOf(j + 1, rowTaps);
      fixed_halving::CombineTwoRows(window, rowTaps, nextTaps, rowSamples, out,
                                    destination.PixelAddress(dr.left, dr.top + j + 1), whole, wide);
      std::rotate(window, window + 2, window + 6);
      windowFirst = first + 2;
      rowTaps = nextTaps;
      ++j;
    } else if (packed) {
      fixed_halving::CombineRows(window, rowTaps, rowSamples, out, whole, wide);
    } else {
      fixed_halving::CombineRows(window, rowTaps, rowSamples, unpacked.data(), whole, wide);
      const int written = std::min(channels, destination.pixelStride);
      for (int x = 0; x < width; ++x, out += destination.pixelStride)
        std::copy_n(unpacked.data() + size_t(x) * channels, written, out);
    }
  }
}

template <typename T, int N>
void ResamplePass(Image<T>& destination, const Image<T>& source, const Rect& sourceRect,
                  const Rect& destRect, const std::vector<float>& table) {
  const Rect& dr = destination.GetRect();
  const Rect& sr = source.GetRect();
  // The source's channels; a layout that claims more samples than its pixels
  // hold is read (and written) only as far as the pixels reach.
  const int channels = std::min(source.format.totalChannels, source.pixelStride);
  if (dr.IsEmpty() || sr.IsEmpty() || sourceRect.IsEmpty() || destRect.IsEmpty() || channels <= 0 ||
      table.size() != size_t(kKernelTableSize))
    return;

  const float range = N == 4 ? 2.0f : 4.0f;
  TapPlan<N> columns, rows;
  columns.Build(dr.left, dr.right, HorizontalMapping(sourceRect, destRect), sr.left, sr.Width(), table,
                range);
  rows.Build(dr.top, dr.bottom, VerticalMapping(sourceRect, destRect), sr.top, sr.Height(), table, range);
  if constexpr (N == 4) {
    // Decided by the job's rectangles alone, so every tile takes the same road.
    if (fixedHalvingEnabled && sourceRect.Width() == 2 * destRect.Width() &&
        sourceRect.Height() == 2 * destRect.Height()) {
      FixedHalvingPass(destination, source, columns, rows, channels);
      return;
    }
  }

  // Only the source columns that some tap reads are converted, once per row.
  const auto span = std::minmax_element(columns.index.begin(), columns.index.end());
  const int firstColumn = *span.first;
  const int spanPixels = *span.second - firstColumn + 1;
  ColumnTaps<N> taps;
  LayOutColumns(taps, columns, firstColumn, channels);

  const int width = dr.Width();
  const size_t rowSamples = size_t(width) * size_t(channels);
  const size_t ringStride = rowSamples + kRowPad;
  std::vector<float> converted(size_t(spanPixels) * size_t(channels) + kRowPad, 0.0f);
  std::vector<float> ring(N * ringStride, 0.0f);
  float* window[N];
  for (int k = 0; k < N; ++k) window[k] = ring.data() + k * ringStride;

  const bool packed = destination.pixelStride == channels;
  std::vector<T> unpacked(packed ? 0 : rowSamples);

  const bool pairRows = N == 4 && pairRowsEnabled && taps.uniform && taps.uniformStep == 2 * channels;
  std::unique_ptr<PairRowFilter<T, N>> pairFilter;
  if (pairRows) pairFilter = std::make_unique<PairRowFilter<T, N>>(taps, width, spanPixels, channels);

  auto filterSourceRow = [&](int row, float* out) {
    const T* pixels = source.PixelAddress(sr.left + firstColumn, sr.top + row);
    if (pairFilter) {
      (*pairFilter)(pixels, source.pixelStride, source.buffer.rowBytes, converted.data(), out);
      return;
    }
    ToFloat(pixels, spanPixels, source.pixelStride, channels, converted.data(), source.buffer.rowBytes);
    FilterRow<N>(converted.data(), taps, width, channels, out);
  };

  bool windowEmpty = true;
  int windowFirst = 0;
  for (int j = 0; j < dr.Height(); ++j) {
    const int first = rows.firstTap[j];
    const int32_t* tapRows = &rows.index[size_t(j) * N];
    // Rows only move down, so a window that advanced by m keeps N - m rows.
    if (windowEmpty || first > windowFirst) {
      const int fresh = windowEmpty ? N : std::min(first - windowFirst, N);
      std::rotate(window, window + fresh, window + N);
      for (int k = N - fresh; k < N; ++k) filterSourceRow(tapRows[k], window[k]);
      windowFirst = first;
      windowEmpty = false;
    }
    T* out = destination.PixelAddress(dr.left, dr.top + j);
    const float* rowWeights = &rows.weight[size_t(j) * N];
    if (packed) {
      CombineRows<N>(window, rowWeights, rowSamples, out);
    } else {
      CombineRows<N>(window, rowWeights, rowSamples, unpacked.data());
      const int written = std::min(channels, destination.pixelStride);
      for (int x = 0; x < width; ++x, out += destination.pixelStride)
        std::copy_n(unpacked.data() + size_t(x) * channels, written, out);
    }
  }
}

// Copies whole pixels along one row from per-column source offsets.
template <size_t kBytes>
void CopyPixelsFixed(unsigned char* out, size_t outStep, const unsigned char* row, const ptrdiff_t* columns,
                     int count, size_t) {
  for (int x = 0; x < count; ++x, out += outStep) std::memcpy(out, row + columns[x], kBytes);
}

void CopyPixelsAny(unsigned char* out, size_t outStep, const unsigned char* row, const ptrdiff_t* columns,
                   int count, size_t bytes) {
  for (int x = 0; x < count; ++x, out += outStep) std::memcpy(out, row + columns[x], bytes);
}

using CopyPixelsFunction = void (*)(unsigned char*, size_t, const unsigned char*, const ptrdiff_t*, int,
                                    size_t);

CopyPixelsFunction CopyPixelsFor(size_t bytes) {
  switch (bytes) {
    case 1: return CopyPixelsFixed<1>;
    case 3: return CopyPixelsFixed<3>;
    case 4: return CopyPixelsFixed<4>;
    case 6: return CopyPixelsFixed<6>;
    case 8: return CopyPixelsFixed<8>;
    default: return CopyPixelsAny;
  }
}

// Both nearest paths: destination pixel (x, y) copies source pixel
// (columns[x], rows[y]), given as byte offsets and row addresses.
template <typename T>
void CopyNearest(Image<T>& destination, const Image<T>& source, const std::vector<ptrdiff_t>& columns,
                 const std::vector<const unsigned char*>& rows) {
  const KWImageBuffer& out = destination.buffer;
  const size_t bytes = size_t(std::min(out.pixelBytes, source.buffer.pixelBytes));
  const CopyPixelsFunction copy = CopyPixelsFor(bytes);
  const Rect& dr = out.rect;
  for (int y = dr.top; y < dr.bottom; ++y)
    copy(out.ByteAddress(dr.left, y), size_t(out.pixelBytes), rows[size_t(y - dr.top)], columns.data(),
         dr.Width(), bytes);
}

// The table of this thread's last pass: every tile of a job asks for the same
// one, and making it costs more than a small tile's halving.
const std::vector<float>& KernelTable(int filter, float widening) {
  thread_local int madeFilter = -1;
  thread_local float madeWidening = 0.0f;
  thread_local std::vector<float> table;
  if (filter != madeFilter || widening != madeWidening) {
    madeFilter = -1;
    table = MakeKernelTable(filter, widening);
    madeFilter = filter;
    madeWidening = widening;
  }
  return table;
}

template <typename T>
void Dispatch(Image<T>& destination, const Image<T>& source, const Rect& sourceRect, const Rect& destRect,
              int filter) {
  if (sourceRect.Width() == destRect.Width() && sourceRect.Height() == destRect.Height()) {
    // Same size: no resampling, whatever the offset between the rectangles.
    destination.CopyFrom(source, source.GetRect());
    return;
  }
  switch (filter) {
    case kResampleNearest:
      destination.ResampleNearest(source, sourceRect, destRect);
      return;
    case kResampleLinear:
      if (source.Width() < 4 || source.Height() < 4) {
        destination.ResampleNearest(source, sourceRect, destRect);
        return;
      }
      ResamplePass4Tap(destination, source, sourceRect, destRect,
                       KernelTable(filter, WideningFactor(sourceRect, destRect)));
      return;
    case kResampleCubic:
      ResamplePass4Tap(destination, source, sourceRect, destRect, KernelTable(filter, 1.0f));
      return;
    case kResampleLobeWidened:
      ResamplePass8Tap(destination, source, sourceRect, destRect,
                       KernelTable(filter, WideningFactor(sourceRect, destRect)));
      return;
    case kResampleLobe:
      ResamplePass8Tap(destination, source, sourceRect, destRect, KernelTable(filter, 1.0f));
      return;
    case kResampleNearestTable:
      destination.ResampleNearestTable(source, sourceRect, destRect);
      return;
    default:
      return;
  }
}

}  // namespace

bool SetResampleWideKernels(bool enabled) {
  const bool previous = wideKernelsEnabled;
  wideKernelsEnabled = enabled;
  return previous;
}

bool SetResamplePairRows(bool enabled) {
  const bool previous = pairRowsEnabled;
  pairRowsEnabled = enabled;
  return previous;
}

bool SetResampleFixedHalving(bool enabled) {
  const bool previous = fixedHalvingEnabled;
  fixedHalvingEnabled = enabled;
  return previous;
}

int MirrorIndex(int i, int lo, int hi) {
  if (i < lo) i = 2 * lo - i;
  else if (i > hi) i = 2 * hi - i;
  return i < lo ? lo : (i > hi ? hi : i);
}

int RoundToByte(double v) {
  const double w = v + 0.5;
  return w > 0.0 ? int(std::min(w, 255.0)) : 0;
}

int RoundTo15Bit(double v) {
  const double w = v + 0.5;
  return w > 0.0 ? int(std::min(w, 32768.0)) : 0;
}

float WideningFactor(const Rect& sourceRect, const Rect& destRect) {
  const float rx = float(std::max(sourceRect.Width() - 1, 1)) / float(std::max(destRect.Width() - 1, 1));
  const float ry = float(std::max(sourceRect.Height() - 1, 1)) / float(std::max(destRect.Height() - 1, 1));
  const float b = 0.9f * std::max(rx, ry);
  return b < 1.0f ? 1.0f : (b > 2.0f ? 2.0f : b);
}

std::vector<float> MakeKernelTable(int filter, float widening) {
  std::vector<float> table(kKernelTableSize);
  const float range = KernelRange(filter);
  for (int j = 0; j < kKernelTableSize; ++j) {
    const float x = float(j) * range / float(kKernelTableSize - 1);
    table[size_t(j)] = KernelValue(filter, x, widening);
  }
  return table;
}

template <typename T>
void ResamplePass4Tap(Image<T>& destination, const Image<T>& source, const Rect& sourceRect,
                      const Rect& destRect, const std::vector<float>& table) {
  ResamplePass<T, 4>(destination, source, sourceRect, destRect, table);
}

template <typename T>
void ResamplePass8Tap(Image<T>& destination, const Image<T>& source, const Rect& sourceRect,
                      const Rect& destRect, const std::vector<float>& table) {
  ResamplePass<T, 8>(destination, source, sourceRect, destRect, table);
}

template <typename T>
void Image<T>::Resample(const Image& source, const Rect& sourceRect, const Rect& destRect, int filter) {
  Dispatch(*this, source, sourceRect, destRect, filter);
}

template <typename T>
void Image<T>::ResampleNearest(const Image& source, const Rect& sourceRect, const Rect& destRect) {
  const Rect& dr = GetRect();
  const Rect& sr = source.GetRect();
  if (dr.IsEmpty() || sr.IsEmpty() || sourceRect.IsEmpty() || destRect.IsEmpty()) return;
  Rect bounds = sr.Intersected(sourceRect);
  // A sourceRect off the image reads the image's nearest edge instead.
  if (bounds.IsEmpty()) bounds = sr;

  const AxisMapping horizontal = HorizontalMapping(sourceRect, destRect);
  const AxisMapping vertical = VerticalMapping(sourceRect, destRect);
  std::vector<ptrdiff_t> columns(size_t(dr.Width()));
  for (int x = dr.left; x < dr.right; ++x) {
    const int sx = std::clamp(NearestIndex(horizontal.SourcePosition(x)), bounds.left, bounds.right - 1);
    columns[size_t(x - dr.left)] = ptrdiff_t(sx - sr.left) * source.buffer.pixelBytes;
  }
  std::vector<const unsigned char*> rows(size_t(dr.Height()));
  for (int y = dr.top; y < dr.bottom; ++y) {
    const int sy = std::clamp(NearestIndex(vertical.SourcePosition(y)), bounds.top, bounds.bottom - 1);
    rows[size_t(y - dr.top)] = source.buffer.ByteAddress(sr.left, sy);
  }
  CopyNearest(*this, source, columns, rows);
}

template <typename T>
void Image<T>::ResampleNearestTable(const Image& source, const Rect& sourceRect, const Rect& destRect) {
  const Rect& dr = GetRect();
  const Rect& sr = source.GetRect();
  if (sr == dr) {
    CopyFrom(source, dr);
    return;
  }
  if (dr.IsEmpty() || sr.IsEmpty() || sourceRect.IsEmpty() || destRect.IsEmpty()) return;

  // Clamped to the source image alone: sourceRect does not bound the choice.
  const AxisMapping horizontal = HorizontalMapping(sourceRect, destRect);
  const AxisMapping vertical = VerticalMapping(sourceRect, destRect);
  std::vector<ptrdiff_t> columns(size_t(dr.Width()));
  for (int x = dr.left; x < dr.right; ++x) {
    const int sx = std::clamp(NearestIndex(horizontal.SourcePosition(x)) - sr.left, 0, sr.Width() - 1);
    columns[size_t(x - dr.left)] = ptrdiff_t(sx) * source.buffer.pixelBytes;
  }
  std::vector<const unsigned char*> rows(size_t(dr.Height()));
  for (int y = dr.top; y < dr.bottom; ++y) {
    const int sy = std::clamp(NearestIndex(vertical.SourcePosition(y)) - sr.top, 0, sr.Height() - 1);
    rows[size_t(y - dr.top)] = source.buffer.pixels + ptrdiff_t(sy) * source.buffer.rowBytes;
  }
  CopyNearest(*this, source, columns, rows);
}

namespace ImageResize {

template <typename T>
KWResult ScaleTile<T>::operator()(const std::shared_ptr<ScaleTileData<T>>& tile) const {
  if (!tile || !tile->destination || !tile->source) return KWResult(KWResult::kFailed);
  int status = KWResult::kDone;
  try {
    tile->destination->Resample(*tile->source, tile->sourceRect, tile->destRect, tile->filter);
  } catch (const std::bad_alloc&) {
    status = KWResult::kOutOfMemory;
  } catch (...) {
    status = KWResult::kFailed;
  }
  return KWResult(status);
}

template class ScaleTile<unsigned char>;
template class ScaleTile<unsigned short>;

}  // namespace ImageResize

template void ResamplePass4Tap(Image<unsigned char>&, const Image<unsigned char>&, const Rect&, const Rect&,
                               const std::vector<float>&);
template void ResamplePass4Tap(Image<unsigned short>&, const Image<unsigned short>&, const Rect&,
                               const Rect&, const std::vector<float>&);
template void ResamplePass8Tap(Image<unsigned char>&, const Image<unsigned char>&, const Rect&, const Rect&,
                               const std::vector<float>&);
template void ResamplePass8Tap(Image<unsigned short>&, const Image<unsigned short>&, const Rect&,
                               const Rect&, const std::vector<float>&);

template void Image<unsigned char>::Resample(const Image&, const Rect&, const Rect&, int);
template void Image<unsigned short>::Resample(const Image&, const Rect&, const Rect&, int);
template void Image<unsigned char>::ResampleNearest(const Image&, const Rect&, const Rect&);
template void Image<unsigned short>::ResampleNearest(const Image&, const Rect&, const Rect&);
template void Image<unsigned char>::ResampleNearestTable(const Image&, const Rect&, const Rect&);
template void Image<unsigned short>::ResampleNearestTable(const Image&, const Rect&, const Rect&);
