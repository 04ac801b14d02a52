/*
 * Blurs float and 16-bit images in place with floating-point sums, and hands 8-bit images to the
 * integer sweep. BlurUndecimatedInFloat filters each source row along X, piece by piece, into a
 * ring of float rows, then sums up to four output rows at once along Y from that ring. The Y sums
 * either pass through a small buffer and a rounding store or, on AVX2 with packed integer samples,
 * go straight into the image. Working in place depends on the order: a row enters the ring before
 * any sum is written over it. RowSums and StorePacked ask for the processor's vector level and run
 * one shared loop body built for it.
 */
#include "paint/analysis/blur_direct.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

#include "paint/analysis/blur_fixed_point.h"
#include "paint/analysis/blur_passes.h"
#include "paint/analysis/blur_vector.h"

#if DAUBERY_BLUR_LEVELS
#include <immintrin.h>
#endif

namespace {

// A multiple of kRowsAtOnce, because the row loop tests it only at the first row of each group of
// four.
constexpr int kRowsPerPoll = 16;
// Counted in samples, not pixels, so a piece may start inside a pixel: with three channels, sample
// 2048 is channel 2 of pixel 682. Code that works on pieces must derive the channel from the
// sample index.
constexpr int kPiece = 2048;
// The switches in RowSumsBody and RowSumsStored treat anything above three as four, so raising
// this needs new cases in both.
constexpr int kRowsAtOnce = 4;

// floor(v + 0.5f), clamped to the type, as the engine's undecimated store.
template <typename T>
inline __attribute__((always_inline)) void Store(const float* sum, int n, T* target) {
  // Float images keep the sums as they are, with neither rounding nor clamping.
  if constexpr (std::is_same_v<T, float>) {
    std::copy(sum, sum + n, target);
  } else {
    // Sums of integer samples lie far inside int32_t, so clamping after the
    // truncation gives what clamping before it does, in integer vector steps.
    constexpr int32_t kTypeMax = std::numeric_limits<T>::max();
    for (int i = 0; i < n; ++i) {
      // 254.4 becomes 254 and 254.5 becomes 255, while 255.7 truncates to 256 and is clamped to
      // 255 for bytes. A sum of -1.2 truncates to 0 where floor would give -1, but the clamp makes
      // both 0.
      const int32_t v = int32_t(sum[i] + 0.5f);
      target[i] = T(std::min(std::max(v, 0), kTypeMax));
    }
  }
}

// M rows of Y sums at once: out[m] = sum over k of weights[k] * lines[m + k],
// each in WeightedLineSum's order (from 0, k ascending, eight lines a sweep).
// Neighbouring rows share their loads of the lines, which come from the
// second-level cache.
template <int N, int M, bool First>
inline __attribute__((always_inline)) void AddRowLines(float* const* out,
                                                       const float* const* lines,
                                                       const float* weights, int n) {
  // Row m reads lines m to m + N - 1, so M rows need N + M - 1 lines: eight taps and four rows
  // share eleven. The pointers and weights are copied to locals so that the stores through o
  // cannot change them in the compiler's eyes.
  const float* l[N + M - 1];
  float* o[M];
  float w[N];
  for (int k = 0; k < N + M - 1; ++k) l[k] = lines[k];
  for (int m = 0; m < M; ++m) o[m] = out[m];
  for (int k = 0; k < N; ++k) w[k] = weights[k];
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC ivdep
#endif
  for (int i = 0; i < n; ++i) {
    float v[M];
    // The first sweep starts from 0; later ones pick up the partial sums that the previous sweep
    // left in the output rows.
    for (int m = 0; m < M; ++m) v[m] = First ? 0.0f : o[m][i];
    // Taps run in the outer loop so that each row adds its terms in ascending k. Float addition is
    // not associative, and another order could change the last bits.
    for (int k = 0; k < N; ++k)
      for (int m = 0; m < M; ++m) v[m] += w[k] * l[k + m][i];
    for (int m = 0; m < M; ++m) o[m][i] = v[m];
  }
}

// Turns the run-time number of lines into a compile-time one so that the inner loops unroll. count
// must be 1 to 8, as the default case runs eight.
template <int M, bool First>
inline __attribute__((always_inline)) void AddSomeRowLines(int count, float* const* out,
                                                           const float* const* lines,
                                                           const float* weights, int n) {
  switch (count) {
    case 1: AddRowLines<1, M, First>(out, lines, weights, n); break;
    case 2: AddRowLines<2, M, First>(out, lines, weights, n); break;
    case 3: AddRowLines<3, M, First>(out, lines, weights, n); break;
    case 4: AddRowLines<4, M, First>(out, lines, weights, n); break;
    case 5: AddRowLines<5, M, First>(out, lines, weights, n); break;
    case 6: AddRowLines<6, M, First>(out, lines, weights, n); break;
    case 7: AddRowLines<7, M, First>(out, lines, weights, n); break;
    default: AddRowLines<8, M, First>(out, lines, weights, n); break;
  }
}

template <int M>
inline __attribute__((always_inline)) void RowSumsOf(const float* const* lines,
                                                     const float* weights, int count,
                                                     float* const* out, int n) {
  // A kernel of 19 taps takes sweeps of 8, 8 and 3 lines, starting at k = 0, 8 and 16. Only the
  // first may overwrite out; the others add to it.
  const int first = std::min(count, 8);
  AddSomeRowLines<M, true>(first, out, lines, weights, n);
  for (int k = first; k < count; k += 8)
    AddSomeRowLines<M, false>(std::min(count - k, 8), out, lines + k, weights + k, n);
}

// 1 to kRowsAtOnce rows; count >= 1.
inline __attribute__((always_inline)) void RowSumsBody(const float* const* lines,
                                                       const float* weights, int count,
                                                       float* const* out, int rows, int n) {
  // A fixed M per case lets the compiler keep the M running sums in registers.
  switch (rows) {
    case 1: RowSumsOf<1>(lines, weights, count, out, n); break;
    case 2: RowSumsOf<2>(lines, weights, count, out, n); break;
    case 3: RowSumsOf<3>(lines, weights, count, out, n); break;
    default: RowSumsOf<4>(lines, weights, count, out, n); break;
  }
}

#if DAUBERY_BLUR_LEVELS
// The always-inline body is compiled again under this function's target attribute, so every level
// shares one source and only the instructions differ.
template <typename T>
DAUBERY_TARGET_AVX512 void StoreAvx512(const float* sum, int n, T* target) {
  Store(sum, n, target);
}
template <typename T>
DAUBERY_TARGET_AVX2 void StoreAvx2(const float* sum, int n, T* target) {
  Store(sum, n, target);
}
DAUBERY_TARGET_AVX512 void RowSumsAvx512(const float* const* lines, const float* weights,
                                         int count, float* const* out, int rows, int n) {
  RowSumsBody(lines, weights, count, out, rows, n);
}
DAUBERY_TARGET_AVX2 void RowSumsAvx2(const float* const* lines, const float* weights, int count,
                                     float* const* out, int rows, int n) {
  RowSumsBody(lines, weights, count, out, rows, n);
}
#endif

#if DAUBERY_BLUR_LEVELS
// Sixteen sums rounded and stored as Store does: v + 0.5 truncated (sums of
// integer samples are >= 0, so that is the floor), then the packs saturate to
// the type's range, which is the clamp.
template <typename T>
DAUBERY_TARGET_AVX2 inline void StoreSixteenAvx2(__m256 a, __m256 b, T* target) {
  const __m256 half = _mm256_set1_ps(0.5f);
  const __m256i ia = _mm256_cvttps_epi32(_mm256_add_ps(a, half));
  const __m256i ib = _mm256_cvttps_epi32(_mm256_add_ps(b, half));
  if constexpr (sizeof(T) == 1) {
    // The pack works within 128-bit halves and leaves the 64-bit pieces as a0-3, b0-3, a4-7, b4-7.
    // The selector 0xD8 takes pieces 0, 2, 1, 3, which restores sample order.
    const __m256i words = _mm256_permute4x64_epi64(_mm256_packs_epi32(ia, ib), 0xD8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target),
                     _mm_packus_epi16(_mm256_castsi256_si128(words),
                                      _mm256_extracti128_si256(words, 1)));
  } else {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(target),
                        _mm256_permute4x64_epi64(_mm256_packus_epi32(ia, ib), 0xD8));
  }
}

// M rows of Y sums of integer samples, 16 samples a row at a time in 2 M
// independent vectors, rounded and stored straight into the rows. Row m sums
// lines m .. m + count - 1 in k order; the X sums it reads are >= 0, so the
// leading 0 + of RowSums changes no bit and is left out.
template <typename T, int M>
DAUBERY_TARGET_AVX2 void RowSumsStoredAvx2(const float* const* lines, const float* weights,
                                           int count, T* const* targets, int n) {
  // With n = 100 the vector loop covers samples 0 to 95 and the scalar loop the last four.
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    __m256 a[M][2];
    // Tap 0 starts the sums with a bare product, so count must be at least 1.
    const __m256 w0 = _mm256_broadcast_ss(weights);
    for (int m = 0; m < M; ++m) {
      a[m][0] = _mm256_mul_ps(w0, _mm256_loadu_ps(lines[m] + i));
      a[m][1] = _mm256_mul_ps(w0, _mm256_loadu_ps(lines[m] + i + 8));
    }
    for (int k = 1; k < count; ++k) {
      const __m256 w = _mm256_broadcast_ss(weights + k);
      for (int m = 0; m < M; ++m) {
        const float* l = lines[k + m] + i;
        a[m][0] = _mm256_add_ps(a[m][0], _mm256_mul_ps(w, _mm256_loadu_ps(l)));
        a[m][1] = _mm256_add_ps(a[m][1], _mm256_mul_ps(w, _mm256_loadu_ps(l + 8)));
      }
    }
    for (int m = 0; m < M; ++m) StoreSixteenAvx2(a[m][0], a[m][1], targets[m] + i);
  }
  constexpr int32_t kTypeMax = std::numeric_limits<T>::max();
  // The tail adds the same terms in the same order and rounds and clamps as Store does.
  for (; i < n; ++i) {
    for (int m = 0; m < M; ++m) {
      float v = weights[0] * lines[m][i];
      for (int k = 1; k < count; ++k) v += weights[k] * lines[k + m][i];
      targets[m][i] = T(std::min(std::max(int32_t(v + 0.5f), 0), kTypeMax));
    }
  }
}

// The callees use AVX2 instructions, so this may be called only after the level check has found
// them available. rows is 1 to 4.
template <typename T>
void RowSumsStored(const float* const* lines, const float* weights, int count,
                   T* const* targets, int rows, int n) {
  switch (rows) {
    case 1: return RowSumsStoredAvx2<T, 1>(lines, weights, count, targets, n);
    case 2: return RowSumsStoredAvx2<T, 2>(lines, weights, count, targets, n);
    case 3: return RowSumsStoredAvx2<T, 3>(lines, weights, count, targets, n);
    default: return RowSumsStoredAvx2<T, 4>(lines, weights, count, targets, n);
  }
}
#endif

// Fills n samples of each of the given rows; row m reads lines m to m + count - 1. The level is
// looked up on each call, so callers pass whole pieces rather than single samples.
void RowSums(const float* const* lines, const float* weights, int count, float* const* out,
             int rows, int n) {
#if DAUBERY_BLUR_LEVELS
  switch (CurrentBlurVectorLevel()) {
    case BlurVectorLevel::kAvx512: return RowSumsAvx512(lines, weights, count, out, rows, n);
    case BlurVectorLevel::kAvx2: return RowSumsAvx2(lines, weights, count, out, rows, n);
    case BlurVectorLevel::kBaseline: break;
  }
#endif
  RowSumsBody(lines, weights, count, out, rows, n);
}

// For consecutive samples only; strided images go through StoreLine instead.
template <typename T>
void StorePacked(const float* sum, int n, T* target) {
#if DAUBERY_BLUR_LEVELS
  switch (CurrentBlurVectorLevel()) {
    case BlurVectorLevel::kAvx512: return StoreAvx512(sum, n, target);
    case BlurVectorLevel::kAvx2: return StoreAvx2(sum, n, target);
    case BlurVectorLevel::kBaseline: break;
  }
#endif
  Store(sum, n, target);
}

// Requires odd-length kernels centred on their radius and, for more than one channel, packed
// pixels. The output rows of a group are written after those rows, and the ry rows below them,
// have been filtered into the ring, so no source sample is lost by overwriting.
template <typename T>
void BlurUndecimatedInFloat(SingleChannelImage<T>& image, int channels,
                            const BlurKernel& kernelX, const BlurKernel& kernelY, int edgeMode,
                            AbortTester* abort, ProgressUpdateSink* progress) {
  const Rect& ir = image.GetRect();
  if (ir.IsEmpty() || channels < 1) return;
  const ptrdiff_t stride = image.pixelStride;
  const bool packed = stride == channels;
  const int width = ir.Width();
  const int n = width * channels;
  const int rx = kernelX.Radius();
  const int ry = kernelY.Radius();

  // Rows go through in pieces of kPiece samples, so the converted source, the
  // sums and the X-filtered piece stay in the first-level cache.
  const int halo = rx * channels;
  // One piece plus a halo of rx pixels on both sides. A row shorter than kPiece needs only its own
  // length.
  std::vector<float> padded(size_t(std::min(n, kPiece) + 2 * halo));
  std::vector<const float*> xLines(size_t(kernelX.length));
  // Line k starts k pixels into padded, so for output sample j it reads the sample k - rx pixels
  // away. With three channels and rx = 2 the offsets are 0, 3, 6, 9 and 12, and 6, the halo, is
  // the centre.
  for (int k = 0; k < kernelX.length; ++k)
    xLines[size_t(k)] = padded.data() + ptrdiff_t(k) * channels;

  // X-filtered rows y - ry .. y + kRowsAtOnce - 1 + ry while rows y .. y +
  // kRowsAtOnce - 1 are summed along Y.
  const int ringRows = 2 * ry + kRowsAtOnce;
  std::vector<float> ring(size_t(ringRows) * size_t(n));
  // Rows that lie ringRows apart share a slot. With ry = 5 there are 14 slots; summing rows 20 to
  // 23 below the top needs rows 15 to 28, and row 28 has taken the slot of row 14, which no later
  // sum reads.
  auto ringRow = [&](int y) { return ring.data() + ptrdiff_t((y - ir.top) % ringRows) * n; };
  // Stands in for rows above and below the image when the edge mode is not 1; otherwise it stays
  // empty and must not be read.
  const std::vector<float> zero(edgeMode == 1 ? 0 : size_t(n), 0.0f);
  const int pieceWidth = std::min(n, kPiece);
  std::vector<float> sums(size_t(kRowsAtOnce) * size_t(pieceWidth));
  float* sumRows[kRowsAtOnce];
  for (int m = 0; m < kRowsAtOnce; ++m) sumRows[m] = sums.data() + ptrdiff_t(m) * pieceWidth;
  // Room for the lines of a full group: three more than one row's kernel covers.
  std::vector<const float*> yLines(size_t(kernelY.length + kRowsAtOnce - 1));
  std::vector<const float*> pieceLines(yLines.size());
  std::vector<int32_t> rounded;

  // Sample i of row y as a float; beyond the row, the edge pixel's sample of
  // the same channel, or 0.
  auto sample = [&](const T* s, int64_t i) {
    if (i < 0 || i >= n) {
      if (edgeMode != 1) return 0.0f;
      // The remainder of a negative number is negative, hence the second step: with three
      // channels, i = -1 gives -1, then 2, the last channel of the first pixel. Beyond the right
      // end with n = 30, i = 31 gives c = 1 and reads sample 28.
      const int64_t c = (i % channels + channels) % channels;
      i = i < 0 ? c : int64_t(n - channels) + c;
    }
    return float(s[ptrdiff_t(i / channels) * stride + i % channels]);
  };
  auto filterRow = [&](int y) {
    const T* s = image.PixelAddress(ir.left, y);
    float* out = ringRow(y);
    for (int i0 = 0; i0 < n; i0 += kPiece) {
      const int count = std::min(kPiece, n - i0);
      // padded[j] is sample i0 - halo + j.
      const int inside0 = std::max(0, halo - i0);
      const int inside1 = std::min(count + 2 * halo, n - i0 + halo);
      for (int j = 0; j < inside0; ++j) padded[size_t(j)] = sample(s, int64_t(i0) - halo + j);
      if (packed) {
        LoadSamples(s + (i0 - halo + inside0), inside1 - inside0, padded.data() + inside0);
      } else {
        // Stepping by stride for each sample is right because an unpacked image has one channel
        // here.
        for (int j = inside0; j < inside1; ++j)
          padded[size_t(j)] = float(s[ptrdiff_t(i0 - halo + j) * stride]);
      }
      for (int j = inside1; j < count + 2 * halo; ++j)
        padded[size_t(j)] = sample(s, int64_t(i0) - halo + j);
      // Float samples may be negative and need the general sum; integer samples cannot be.
      if constexpr (std::is_same_v<T, float>)
        WeightedLineSum(xLines.data(), kernelX.taps.get(), kernelX.length, out + i0, count);
      else
        WeightedLineSumOfNonNegative(xLines.data(), kernelX.taps.get(), kernelX.length,
                                     out + i0, count);
    }
  };

  int filtered = ir.top;  // the next row to filter along X
  for (int y = ir.top; y < ir.bottom; y += kRowsAtOnce) {
    if ((y - ir.top) % kRowsPerPoll == 0) {
      // Cancelling here leaves the rows above y blurred and the others as they were.
      if (abort) abort->ThrowIfAborted();
      if (progress) progress->SetProgress(double(y - ir.top) / double(ir.Height()));
    }
    // The last group may be short: a height of 10 runs as 4, 4 and 2 rows.
    const int rows = std::min(kRowsAtOnce, ir.bottom - y);
    // With ry = 5 the first group filters rows 0 to 8, and each later full group four more until
    // the image ends. The 64-bit sum keeps y + ry from overflowing near the end of the int range.
    const int last = int(std::min<int64_t>(int64_t(y) + rows - 1 + ry, ir.bottom - 1));
    while (filtered <= last) filterRow(filtered++);
    if (packed && filtered < ir.bottom) {
      // The next source row comes from memory while these are summed.
      const char* next = reinterpret_cast<const char*>(image.PixelAddress(ir.left, filtered));
      for (size_t b = 0; b < size_t(n) * sizeof(T); b += 64) __builtin_prefetch(next + b);
    }
    // Line k is row y - ry + k, so the lines of output row y + m start at index m.
    const int lineCount = kernelY.length + rows - 1;
    for (int k = 0; k < lineCount; ++k) {
      const int64_t r = int64_t(y) - ry + k;
      const bool outside = r < ir.top || r >= ir.bottom;
      // In edge mode 1 a row outside the image becomes the first or last row, which is still in
      // the ring whenever the kernel reaches past that edge.
      yLines[size_t(k)] = outside && edgeMode != 1
                              ? zero.data()
                              : ringRow(int(std::clamp<int64_t>(r, ir.top, ir.bottom - 1)));
    }
#if DAUBERY_BLUR_LEVELS
    if constexpr (!std::is_same_v<T, float>) {
      // Strided images, float images and the other vector levels take the piecewise path below.
      if (packed && CurrentBlurVectorLevel() == BlurVectorLevel::kAvx2) {
        // Whole rows at once: the sums go straight into the image.
        T* targets[kRowsAtOnce];
        for (int m = 0; m < rows; ++m) targets[m] = image.PixelAddress(ir.left, y + m);
        RowSumsStored(yLines.data(), kernelY.taps.get(), kernelY.length, targets, rows, n);
        continue;
      }
    }
#endif
    for (int i0 = 0; i0 < n; i0 += kPiece) {
      const int count = std::min(kPiece, n - i0);
      // The Y filter has no halo along the row, so a piece is just the same lines advanced by i0.
      for (int k = 0; k < lineCount; ++k) pieceLines[size_t(k)] = yLines[size_t(k)] + i0;
      RowSums(pieceLines.data(), kernelY.taps.get(), kernelY.length, sumRows, rows, count);
      for (int m = 0; m < rows; ++m) {
        T* target = image.PixelAddress(ir.left, y + m);
        if (packed) {
          StorePacked(sumRows[m], count, target + i0);
        } else {
          StoreLine(sumRows[m], count, target + ptrdiff_t(i0) * stride, stride,
                    BlurRounding::kFloorHalfUp, rounded);
        }
      }
    }
  }
  if (progress) progress->SetProgress(1.0);
}

}  // namespace

template <typename T>
void BlurUndecimated(SingleChannelImage<T>& image, int channels, const BlurKernel& kernelX,
                     const BlurKernel& kernelY, int edgeMode, AbortTester* abort,
                     ProgressUpdateSink* progress) {
  // The branch is settled at compile time, so the float sweep is not built for 8-bit samples.
  if constexpr (std::is_same_v<T, unsigned char>)
    BlurUndecimatedFixedPoint(image, channels, kernelX, kernelY, edgeMode, abort, progress);
  else
    BlurUndecimatedInFloat(image, channels, kernelX, kernelY, edgeMode, abort, progress);
}

// The template's body is visible only here, so each sample type that callers use needs its own
// instantiation.
#define DAUBERY_BLUR_DIRECT(T)                                                                   \
  template void BlurUndecimated<T>(SingleChannelImage<T>&, int, const BlurKernel&,              \
                                   const BlurKernel&, int, AbortTester*, ProgressUpdateSink*);
DAUBERY_BLUR_DIRECT(float)
DAUBERY_BLUR_DIRECT(unsigned short)
DAUBERY_BLUR_DIRECT(unsigned char)
#undef DAUBERY_BLUR_DIRECT
