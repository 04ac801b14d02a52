/*
 * Blurs 8-bit images at full rate in integer arithmetic. FixedPointTaps turns each float kernel
 * into folded integer weights, one per distance from the centre. Each source row is widened to 16
 * bits, extended at both ends and filtered along X into a ring of rows that keep six fractional
 * bits; the Y pass then sums ring rows and rounds to bytes. Passes chooses the AVX-512, AVX2 or
 * portable loops once per blur, and all of them compute the same integers. Rows must be filtered
 * before they are overwritten, which lets source and target be the same image.
 */
#include "paint/analysis/blur_fixed_point.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <utility>

#include "paint/analysis/blur_vector.h"

#if DAUBERY_BLUR_LEVELS
#include <immintrin.h>
#endif

namespace {

// The weights of a full kernel sum to 2^14, so even a kernel that is all centre fits the signed
// 16-bit factors of the multiply-add instructions.
constexpr int kWeightBits = 14;
// Fractional bits of the X sums: 255 * 2^6 doubled still fits int16_t, so the
// Y pass adds mirrored rows before it multiplies.
constexpr int kRowBits = 6;
// The two shifts together remove both sets of weight bits. A flat area of 200 gives 200 * 16384 >>
// 8 = 12800 after X, which is 200 * 64, and 12800 * 16384 >> 20 = 200 after Y.
constexpr int kRowShift = kWeightBits - kRowBits;
constexpr int kColumnShift = kWeightBits + kRowBits;
// Kernels of sigma below kIntegerDirectBlurSigma (the undecimated ones) have
// at most 18 folded taps; the vector loops are built for each count.
[[maybe_unused]] constexpr int kMostVectorTaps = 18;
constexpr int kRowsPerPoll = 16;

// out[i] = (sum over k of w[k] * (centre[-k][i] + centre[k][i]), the centre
// once, + half) >> kShift. Sums are exact in int32_t: samples times weights
// stay below 2^31 for both passes.
template <int kShift, typename Out>
inline __attribute__((always_inline)) void FoldedSums(const int16_t* const* centre,
                                                      const int32_t* w, int taps, Out* out,
                                                      int from, int n) {
  // The vector loops finish their rows here, with `from` at the first sample they did not reach;
  // the portable path starts at 0.
  for (int i = from; i < n; ++i) {
    int32_t s = w[0] * centre[0][i];
    for (int k = 1; k < taps; ++k) s += w[k] * (int32_t(centre[-k][i]) + centre[k][i]);
    // Adding half the divisor before the shift rounds to nearest, halves upwards. As the weights
    // sum to 2^14, a white area gives (255 * 2^20 + 2^19) >> 20 = 255, so the cast to a byte does
    // not wrap.
    out[i] = Out((s + (1 << (kShift - 1))) >> kShift);
  }
}

inline __attribute__((always_inline)) void Widen(const unsigned char* s, ptrdiff_t stride,
                                                 int n, int16_t* out) {
  if (stride == 1) {
    // Kept apart from the strided loop so that the compiler can turn it into plain widening vector
    // loads.
    for (int i = 0; i < n; ++i) out[i] = int16_t(s[i]);
  } else {
    for (int i = 0; i < n; ++i) out[i] = int16_t(s[ptrdiff_t(i) * stride]);
  }
}

#if DAUBERY_BLUR_LEVELS
DAUBERY_TARGET_AVX2 void WidenAvx2(const unsigned char* s, ptrdiff_t stride, int n,
                                   int16_t* out) {
  Widen(s, stride, n, out);
}

// Weight pairs (w[a], w[a + 1]) as _mm256_madd_epi16 takes them, against
// interleaved folded sums of taps a and a + 1.
template <int kTaps>
struct WeightPairs {
  // An odd number of taps leaves the second half of the last pair at zero: five taps make three
  // pairs.
  __m256i pair[(kTaps + 1) / 2];
  DAUBERY_TARGET_AVX2 explicit WeightPairs(const int32_t* w) {
    for (int a = 0; a < kTaps; a += 2) {
      const int32_t b = a + 1 < kTaps ? w[a + 1] : 0;
      // The first weight goes into the low 16 bits and the second into the high ones, so 6 and 3
      // become 0x00030006. Weights must lie in 0..32767, or they would spill into each other or
      // change sign.
      pair[a / 2] = _mm256_set1_epi32(int32_t(uint32_t(w[a]) | (uint32_t(b) << 16)));
    }
  }
};

// Unaligned, because the lines of the X pass start whole pixels apart inside one buffer.
DAUBERY_TARGET_AVX2 inline __attribute__((always_inline)) __m256i Load(const int16_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// The int32_t sums of FoldedSums for samples i .. i + 15 plus `round`, lo
// holding 0-3 and 8-11, hi 4-7 and 12-15 (the order _mm256_packs_epi32
// undoes).
template <int kTaps>
DAUBERY_TARGET_AVX2 inline __attribute__((always_inline)) void FoldedSixteen(
    const int16_t* const* centre, const WeightPairs<kTaps>& w, int i, __m256i round,
    __m256i& lo, __m256i& hi) {
  // Starting from the rounding term adds it once per sum, whatever the number of taps.
  lo = round;
  hi = round;
  for (int a = 0; a < kTaps; a += 2) {
    // The centre line is taken once and the others as mirrored pairs. A pair of X sums is at most
    // 2 * 16320 = 32640, so the 16-bit addition cannot overflow.
    const __m256i ga = a == 0 ? Load(centre[0] + i)
                              : _mm256_add_epi16(Load(centre[-a] + i), Load(centre[a] + i));
    const __m256i gb = a + 1 < kTaps ? _mm256_add_epi16(Load(centre[-a - 1] + i),
                                                        Load(centre[a + 1] + i))
                                     : _mm256_setzero_si256();
    // Each 32-bit lane receives ga * w[a] + gb * w[a + 1] for one sample, two taps for one
    // multiply instruction.
    lo = _mm256_add_epi32(lo, _mm256_madd_epi16(_mm256_unpacklo_epi16(ga, gb), w.pair[a / 2]));
    hi = _mm256_add_epi32(hi, _mm256_madd_epi16(_mm256_unpackhi_epi16(ga, gb), w.pair[a / 2]));
  }
}

template <int kTaps>
DAUBERY_TARGET_AVX2 void RowPassAvx2(const int16_t* const* lines, const int32_t* weights,
                                     int16_t* out, int n) {
  const int16_t* centre[2 * kTaps - 1];
  // Local copies of the pointers, so that the stores to out cannot make the compiler reload them.
  for (int k = 0; k < 2 * kTaps - 1; ++k) centre[k] = lines[k];
  const WeightPairs<kTaps> w(weights);
  const __m256i round = _mm256_set1_epi32(1 << (kRowShift - 1));
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    __m256i lo, hi;
    // The pointer is moved to the middle line, so negative indices reach the lines on the other
    // side of the centre.
    FoldedSixteen<kTaps>(centre + kTaps - 1, w, i, round, lo, hi);
    // After the shift a value is at most 255 * 64 = 16320, so the signed pack does not saturate,
    // and it also puts the samples back in order.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                        _mm256_packs_epi32(_mm256_srai_epi32(lo, kRowShift),
                                           _mm256_srai_epi32(hi, kRowShift)));
  }
  FoldedSums<kRowShift>(centre + kTaps - 1, weights, kTaps, out, i, n);
}

template <int kTaps>
DAUBERY_TARGET_AVX2 void ColumnPassAvx2(const int16_t* const* lines, const int32_t* weights,
                                        unsigned char* out, int n) {
  const int16_t* centre[2 * kTaps - 1];
  for (int k = 0; k < 2 * kTaps - 1; ++k) centre[k] = lines[k];
  const WeightPairs<kTaps> w(weights);
  const __m256i round = _mm256_set1_epi32(1 << (kColumnShift - 1));
  int i = 0;
  // Two groups of sixteen fill one vector of bytes.
  for (; i + 32 <= n; i += 32) {
    __m256i lo0, hi0, lo1, hi1;
    FoldedSixteen<kTaps>(centre + kTaps - 1, w, i, round, lo0, hi0);
    FoldedSixteen<kTaps>(centre + kTaps - 1, w, i + 16, round, lo1, hi1);
    // The sums are <= 255.5 * 2^20, so the packs saturate nothing.
    const __m256i a = _mm256_packs_epi32(_mm256_srai_epi32(lo0, kColumnShift),
                                         _mm256_srai_epi32(hi0, kColumnShift));
    const __m256i b = _mm256_packs_epi32(_mm256_srai_epi32(lo1, kColumnShift),
                                         _mm256_srai_epi32(hi1, kColumnShift));
    // The byte pack works per 128-bit half and interleaves the halves of a and b; taking the
    // 64-bit pieces as 0, 2, 1, 3 puts samples i to i + 31 in order.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                        _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8));
  }
  FoldedSums<kColumnShift>(centre + kTaps - 1, weights, kTaps, out, i, n);
}

// The same loops 32 and 64 samples at a time. Lanes of 128 bits behave as in
// AVX2, so the packs undo the unpacks the same way; the byte pack's 64-bit
// pieces are put back in order across the four lanes.
template <int kTaps>
struct WidePairs {
  // Laid out as in WeightPairs, repeated over sixteen lanes instead of eight.
  __m512i pair[(kTaps + 1) / 2];
  DAUBERY_TARGET_AVX512 explicit WidePairs(const int32_t* w) {
    for (int a = 0; a < kTaps; a += 2) {
      const int32_t b = a + 1 < kTaps ? w[a + 1] : 0;
      pair[a / 2] = _mm512_set1_epi32(int32_t(uint32_t(w[a]) | (uint32_t(b) << 16)));
    }
  }
};

DAUBERY_TARGET_AVX512 inline __attribute__((always_inline)) __m512i LoadWide(const int16_t* p) {
  return _mm512_loadu_si512(p);
}

// Zero-masked forms here and for the permute: GCC 12 warns about the
// undefined source of the plain ones.
template <int kShift>
DAUBERY_TARGET_AVX512 inline __attribute__((always_inline)) __m512i ShiftWide(__m512i v) {
  // All sixteen mask bits are set, so every lane is shifted and none is zeroed.
  return _mm512_maskz_srai_epi32(__mmask16(0xFFFF), v, kShift);
}

// The counterpart of FoldedSixteen: lo holds samples 0-3, 8-11, 16-19 and 24-27 from i on, and hi
// the groups of four between them.
template <int kTaps>
DAUBERY_TARGET_AVX512 inline __attribute__((always_inline)) void FoldedThirtyTwo(
    const int16_t* const* centre, const WidePairs<kTaps>& w, int i, __m512i round,
    __m512i& lo, __m512i& hi) {
  lo = round;
  hi = round;
  for (int a = 0; a < kTaps; a += 2) {
    const __m512i ga = a == 0 ? LoadWide(centre[0] + i)
                              : _mm512_add_epi16(LoadWide(centre[-a] + i),
                                                 LoadWide(centre[a] + i));
    const __m512i gb = a + 1 < kTaps ? _mm512_add_epi16(LoadWide(centre[-a - 1] + i),
                                                        LoadWide(centre[a + 1] + i))
                                     : _mm512_setzero_si512();
    lo = _mm512_add_epi32(lo, _mm512_madd_epi16(_mm512_unpacklo_epi16(ga, gb), w.pair[a / 2]));
    hi = _mm512_add_epi32(hi, _mm512_madd_epi16(_mm512_unpackhi_epi16(ga, gb), w.pair[a / 2]));
  }
}

template <int kTaps>
DAUBERY_TARGET_AVX512 void RowPassAvx512(const int16_t* const* lines, const int32_t* weights,
                                         int16_t* out, int n) {
  const int16_t* centre[2 * kTaps - 1];
  for (int k = 0; k < 2 * kTaps - 1; ++k) centre[k] = lines[k];
  const WidePairs<kTaps> w(weights);
  const __m512i round = _mm512_set1_epi32(1 << (kRowShift - 1));
  int i = 0;
  for (; i + 32 <= n; i += 32) {
    __m512i lo, hi;
    FoldedThirtyTwo<kTaps>(centre + kTaps - 1, w, i, round, lo, hi);
    _mm512_storeu_si512(out + i, _mm512_packs_epi32(ShiftWide<kRowShift>(lo),
                                                    ShiftWide<kRowShift>(hi)));
  }
  // Up to 31 samples remain for the scalar loop, which rounds in the same way.
  FoldedSums<kRowShift>(centre + kTaps - 1, weights, kTaps, out, i, n);
}

template <int kTaps>
DAUBERY_TARGET_AVX512 void ColumnPassAvx512(const int16_t* const* lines, const int32_t* weights,
                                            unsigned char* out, int n) {
  const int16_t* centre[2 * kTaps - 1];
  for (int k = 0; k < 2 * kTaps - 1; ++k) centre[k] = lines[k];
  const WidePairs<kTaps> w(weights);
  const __m512i round = _mm512_set1_epi32(1 << (kColumnShift - 1));
  // The byte pack alternates 64-bit pieces of a and b. The even positions hold a, samples 0 to 31,
  // and the odd ones b, samples 32 to 63.
  const __m512i order = _mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7);
  int i = 0;
  for (; i + 64 <= n; i += 64) {
    __m512i lo0, hi0, lo1, hi1;
    FoldedThirtyTwo<kTaps>(centre + kTaps - 1, w, i, round, lo0, hi0);
    FoldedThirtyTwo<kTaps>(centre + kTaps - 1, w, i + 32, round, lo1, hi1);
    const __m512i a = _mm512_packs_epi32(ShiftWide<kColumnShift>(lo0),
                                         ShiftWide<kColumnShift>(hi0));
    const __m512i b = _mm512_packs_epi32(ShiftWide<kColumnShift>(lo1),
                                         ShiftWide<kColumnShift>(hi1));
    _mm512_storeu_si512(out + i, _mm512_maskz_permutexvar_epi64(__mmask8(0xFF), order,
                                                                 _mm512_packus_epi16(a, b)));
  }
  FoldedSums<kColumnShift>(centre + kTaps - 1, weights, kTaps, out, i, n);
}

using RowPass = void (*)(const int16_t* const*, const int32_t*, int16_t*, int);
using ColumnPass = void (*)(const int16_t* const*, const int32_t*, unsigned char*, int);

// Indexed by the number of folded taps less one.
template <int... kLess>
constexpr std::array<RowPass, sizeof...(kLess)> RowPasses(bool wide,
                                                          std::integer_sequence<int, kLess...>) {
  // Expands to one function per tap count, so entry 0 is built for one tap and entry 17 for
  // eighteen.
  return {(wide ? RowPassAvx512<kLess + 1> : RowPassAvx2<kLess + 1>)...};
}
template <int... kLess>
constexpr std::array<ColumnPass, sizeof...(kLess)> ColumnPasses(
    bool wide, std::integer_sequence<int, kLess...>) {
  return {(wide ? ColumnPassAvx512<kLess + 1> : ColumnPassAvx2<kLess + 1>)...};
}
#endif

// The loops of this processor's level. Row and Column run over n samples of
// the 2 taps - 1 `lines`, the centre one in the middle.
class Passes {
 public:
  // Tap counts are those of the folded kernels, radius plus one, and at least 1. The pointers are
  // chosen here once, so the row loops pay no level check per row.
  Passes(int rowTaps, int columnTaps) : rowTaps_(rowTaps), columnTaps_(columnTaps) {
#if DAUBERY_BLUR_LEVELS
    const BlurVectorLevel level = CurrentBlurVectorLevel();
    if (level != BlurVectorLevel::kBaseline) {
      const bool wide = level == BlurVectorLevel::kAvx512;
      constexpr auto kCounts = std::make_integer_sequence<int, kMostVectorTaps>();
      // A longer kernel has no entry in the table; its pointer stays null and Row falls back to
      // the portable loop. Rows and columns decide this separately.
      if (rowTaps <= kMostVectorTaps) row_ = RowPasses(wide, kCounts)[size_t(rowTaps - 1)];
      if (columnTaps <= kMostVectorTaps)
        column_ = ColumnPasses(wide, kCounts)[size_t(columnTaps - 1)];
      // Both vector levels widen with the AVX2 loop.
      widen_ = WidenAvx2;
    }
#endif
  }

  void Widen(const unsigned char* s, ptrdiff_t stride, int n, int16_t* out) const {
    // The portable function needs its global qualifier, since the member of the same name hides
    // it.
    if (widen_) return widen_(s, stride, n, out);
    ::Widen(s, stride, n, out);
  }
  void Row(const int16_t* const* lines, const int32_t* w, int16_t* out, int n) const {
#if DAUBERY_BLUR_LEVELS
    if (row_) return row_(lines, w, out, n);
#endif
    // FoldedSums expects the centre line, which has rowTaps_ - 1 lines before it.
    FoldedSums<kRowShift>(lines + rowTaps_ - 1, w, rowTaps_, out, 0, n);
  }
  void Column(const int16_t* const* lines, const int32_t* w, unsigned char* out, int n) const {
#if DAUBERY_BLUR_LEVELS
    if (column_) return column_(lines, w, out, n);
#endif
    FoldedSums<kColumnShift>(lines + columnTaps_ - 1, w, columnTaps_, out, 0, n);
  }

 private:
  int rowTaps_;
  int columnTaps_;
  // Declared at every build level, because Widen tests it outside the conditional blocks; null
  // means the portable loop.
  void (*widen_)(const unsigned char*, ptrdiff_t, int, int16_t*) = nullptr;
#if DAUBERY_BLUR_LEVELS
  RowPass row_ = nullptr;
  ColumnPass column_ = nullptr;
#endif
};

}  // namespace

// Returns one weight per distance from the centre, relying on a symmetric kernel: just the centre
// and the taps after it are read. Taps 0.25, 0.5, 0.25 give shares 0.25 and 0.25, 4096 each out of
// 8192, and after doubling the weights 8192 and 4096, which add up over the full kernel to 8192 +
// 2 * 4096 = 16384.
std::vector<int32_t> FixedPointTaps(const BlurKernel& kernel) {
  constexpr int32_t kHalf = 1 << (kWeightBits - 1);
  const int r = kernel.length >= 1 ? kernel.Radius() : 0;
  // An empty kernel becomes a single weight of 2^14, which leaves samples unchanged.
  if (kernel.length < 1) return {2 * kHalf};
  // The centre counts half, so that the halves sum to 2^13 and doubling gives
  // an even centre and an exact 2^14.
  std::vector<double> share(size_t(r) + 1);
  double total = 0.0;
  for (int k = 0; k <= r; ++k) {
    share[size_t(k)] = double(kernel.taps[size_t(r + k)]) * (k == 0 ? 0.5 : 1.0);
    total += share[size_t(k)];
  }
  std::vector<int32_t> weights(share.size());
  std::vector<double> rest(share.size());
  int32_t given = 0;
  for (size_t k = 0; k < share.size(); ++k) {
    // Dividing by the total makes the result independent of how the float taps are scaled.
    const double exact = share[k] / total * kHalf;
    weights[k] = int32_t(std::floor(exact));
    rest[k] = exact - weights[k];
    given += weights[k];
  }
  std::vector<size_t> order(share.size());
  std::iota(order.begin(), order.end(), size_t(0));
  // The units lost by rounding down go to the largest remainders, and the stable sort favours the
  // taps nearer the centre on a tie. Taps 1, 1, 2, 1, 1 give three shares of 2730.67: the floors
  // sum to 8190, and the two missing units make them 2731, 2731 and 2730.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return rest[a] > rest[b]; });
  for (size_t j = 0; given < kHalf; ++j, ++given) ++weights[order[j % order.size()]];
  // Must come after the units are handed out, as the loop above counts towards the halved total.
  weights[0] *= 2;
  return weights;
}

// Blurs in place by passing the image as its own source.
void BlurUndecimatedFixedPoint(SingleChannelImage<unsigned char>& image, int channels,
                               const BlurKernel& kernelX, const BlurKernel& kernelY,
                               int edgeMode, AbortTester* abort, ProgressUpdateSink* progress) {
  BlurUndecimatedFixedPoint(image, image, channels, kernelX, kernelY, edgeMode, abort, progress);
}

// The rectangle and the channel count come from the target, so source must have pixels over all of
// image's rectangle; its pixel stride may differ.
void BlurUndecimatedFixedPoint(const SingleChannelImage<unsigned char>& source,
                               SingleChannelImage<unsigned char>& image, int channels,
                               const BlurKernel& kernelX, const BlurKernel& kernelY,
                               int edgeMode, AbortTester* abort, ProgressUpdateSink* progress) {
  const Rect& ir = image.GetRect();
  if (ir.IsEmpty() || channels < 1) return;
  const ptrdiff_t stride = image.pixelStride;
  const bool packed = stride == channels;
  // Every row is read into the ring before it is written, so the source may
  // be the image itself.
  const ptrdiff_t sourceStride = source.pixelStride;
  const bool sourcePacked = sourceStride == channels;
  const int n = ir.Width() * channels;
  const std::vector<int32_t> wx = FixedPointTaps(kernelX);
  const std::vector<int32_t> wy = FixedPointTaps(kernelY);
  // Radii follow from the folded weights rather than the kernel, so an empty kernel gets radius 0.
  const int rx = int(wx.size()) - 1;
  const int ry = int(wy.size()) - 1;
  const Passes passes(rx + 1, ry + 1);

  // padded[halo + i] is sample i of the row being filtered along X.
  const int halo = rx * channels;
  // Holds a whole row with rx extra pixels at both ends, so the filter loop needs no edge tests.
  std::vector<int16_t> padded(size_t(n) + 2 * size_t(halo));
  std::vector<const int16_t*> xLines(size_t(2 * rx + 1));
  // Neighbouring lines are one pixel apart, not one sample, so each channel is summed with its own
  // kind.
  for (int k = -rx; k <= rx; ++k)
    xLines[size_t(k + rx)] = padded.data() + halo + ptrdiff_t(k) * channels;

  // X-filtered rows y - ry .. y + ry while row y is filtered along Y.
  const int ringRows = 2 * ry + 1;
  std::vector<int16_t> ring(size_t(ringRows) * size_t(n));
  // With ry = 3 there are seven slots: row 10 needs rows 7 to 13, and row 13 has just replaced row
  // 6, which is no longer needed.
  auto ringRow = [&](int64_t y) {
    return ring.data() + ptrdiff_t((y - ir.top) % ringRows) * n;
  };
  const std::vector<int16_t> zero(edgeMode == 1 ? 0 : size_t(n), 0);
  std::vector<const int16_t*> yLines(static_cast<size_t>(ringRows));
  // The column loops write consecutive bytes, so a strided target needs this row in between to
  // keep the bytes between its samples untouched.
  std::vector<unsigned char> stridedRow(packed ? 0 : size_t(n));

  auto edgeSample = [&](const unsigned char* s, int64_t i) -> int16_t {
    if (edgeMode != 1) return 0;
    // Brings a negative index to its channel: with four channels, i = -3 gives -3, then 1, so it
    // reads channel 1 of the first pixel.
    const int64_t c = (i % channels + channels) % channels;
    const int64_t pixel = i < 0 ? 0 : ir.Width() - 1;
    return int16_t(s[ptrdiff_t(pixel) * sourceStride + c]);
  };
  auto filterRow = [&](int y) {
    const unsigned char* s = source.PixelAddress(ir.left, y);
    // Fills both halos in one loop: j = 0 is the sample farthest left and also the first one past
    // the right end.
    for (int j = 0; j < halo; ++j) {
      padded[size_t(j)] = edgeSample(s, int64_t(j) - halo);
      padded[size_t(halo + n + j)] = edgeSample(s, int64_t(n) + j);
    }
    // The strided form takes sample i from i * stride, which suits one channel per pixel; a packed
    // row is read as consecutive bytes.
    passes.Widen(s, sourcePacked ? 1 : sourceStride, n, padded.data() + halo);
    passes.Row(xLines.data(), wx.data(), ringRow(y), n);
  };

  int filtered = ir.top;  // the next row to filter along X
  for (int y = ir.top; y < ir.bottom; ++y) {
    if ((y - ir.top) % kRowsPerPoll == 0) {
      // Cancellation is tested between rows, so the target then holds finished rows above y and
      // its former content from y on.
      if (abort) abort->ThrowIfAborted();
      if (progress) progress->SetProgress(double(y - ir.top) / double(ir.Height()));
    }
    // The first row filters ry + 1 rows ahead of its sum, later ones a single row each, and the
    // last ry rows none.
    const int last = int(std::min<int64_t>(int64_t(y) + ry, ir.bottom - 1));
    while (filtered <= last) filterRow(filtered++);
    if (sourcePacked && filtered < ir.bottom) {
      // The next source row comes from memory while this one is summed.
      const char* next = reinterpret_cast<const char*>(source.PixelAddress(ir.left, filtered));
      // Just a hint to the cache: it affects speed and no result.
      for (size_t b = 0; b < size_t(n); b += 64) __builtin_prefetch(next + b);
    }
    for (int k = -ry; k <= ry; ++k) {
      const int64_t r = int64_t(y) + k;
      const bool outside = r < ir.top || r >= ir.bottom;
      // Rows beyond the image repeat the first or last one in edge mode 1 and are zero in any
      // other mode.
      yLines[size_t(k + ry)] = outside && edgeMode != 1
                                   ? zero.data()
                                   : ringRow(std::clamp<int64_t>(r, ir.top, ir.bottom - 1));
    }
    unsigned char* target = image.PixelAddress(ir.left, y);
    if (packed) {
      passes.Column(yLines.data(), wy.data(), target, n);
    } else {
      passes.Column(yLines.data(), wy.data(), stridedRow.data(), n);
      for (int i = 0; i < n; ++i) target[ptrdiff_t(i) * stride] = stridedRow[size_t(i)];
    }
  }
  if (progress) progress->SetProgress(1.0);
}
