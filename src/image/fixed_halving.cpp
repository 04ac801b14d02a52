#include "image/fixed_halving.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define DAUBERY_HALVING_AVX2 1
#define DAUBERY_TARGET_AVX2 __attribute__((target("avx2")))
#endif

namespace fixed_halving {
namespace {

template <typename T>
constexpr bool kEightBit = std::is_same<T, unsigned char>::value;

// 16-bit samples (0..32768) shifted into signed words.
constexpr int kBias = 16384;

// Output pixels per block of 16-bit pairs: the pair words stay in L1.
constexpr int kPairBlock = 256;

int16_t ClampToWord(int32_t v) { return int16_t(std::clamp(v, -32768, 32767)); }

// Weights rounded to `bits` fractional bits; the rounding slack goes to the
// largest weight so the sum is exact.
void QuantiseTo(const float* weights, int bits, int32_t* out) {
  const double scale = double(int64_t(1) << bits);
  int64_t sum = 0;
  int largest = 0;
  for (int k = 0; k < 4; ++k) {
    out[k] = int32_t(std::lround(double(weights[k]) * scale));
    sum += out[k];
    if (weights[k] > weights[largest]) largest = k;
  }
  out[largest] += int32_t((int64_t(1) << bits) - sum);
}

// The intermediate of one sample from its four taps s[k].
template <typename T>
int16_t Horizontal(const int32_t* s, const Taps& t) {
  if (kEightBit<T>) {
    const int32_t h = t.high[0] * s[0] + t.high[1] * s[1] + t.high[2] * s[2] + t.high[3] * s[3];
    return t.whole ? int16_t(h) : ClampToWord((h + 128) >> 8);
  }
  const int32_t h = t.high[0] * s[0] + t.high[1] * s[1] + t.high[2] * s[2] + t.high[3] * s[3];
  const int32_t l = t.low[0] * s[0] + t.low[1] * s[1] + t.low[2] * s[2] + t.low[3] * s[3];
  return ClampToWord((h + (l >> 7) + 16384) >> 15);
}

// A source sample as the horizontal pass multiplies it.
template <typename T>
int32_t Operand(T v) {
  if (kEightBit<T>) return v;
  return int16_t(uint16_t(v - kBias));  // wraps as the word subtraction does
}

// 8-bit sums of intermediates at 2^(14 + 6) or 2^(14 + 7).
int EightBitShift(bool whole) { return whole ? 21 : 20; }

template <typename T>
T Vertical(int32_t h0, int32_t h1, int32_t h2, int32_t h3, const Taps& t, int shift) {
  const int32_t v = t.high[0] * h0 + t.high[1] * h1 + t.high[2] * h2 + t.high[3] * h3;
  if (kEightBit<T>) return T(std::clamp((v + (1 << (shift - 1))) >> shift, 0, 255));
  const int32_t l = t.low[0] * h0 + t.low[1] * h1 + t.low[2] * h2 + t.low[3] * h3;
  return T(std::clamp(((v + (l >> 7) + 16384) >> 15) + kBias, 0, 32768));
}

// Run samples [from, to), counted from the run's first column.
template <typename T>
void FilterRunSamples(const T* row, int pixelStride, int channels, const Columns& columns, int from, int to,
                      int16_t* out) {
  for (int j = from; j < to; ++j) {
    const int x = j / channels, c = j % channels;
    const T* p = row + size_t(columns.runFirst + 2 * x) * size_t(pixelStride) + size_t(c);
    int32_t s[4];
    for (int k = 0; k < 4; ++k) s[k] = Operand(p[k * pixelStride]);
    out[size_t(columns.runFrom) * size_t(channels) + size_t(j)] = Horizontal<T>(s, columns.runTaps);
  }
}

// Columns [from, to) on one side of the run; `taps` holds column `from`'s.
template <typename T>
void FilterIndexedColumns(const T* row, int pixelStride, int channels, const Columns& columns, int from, int to,
                          const Taps* taps, int16_t* out) {
  for (int x = from; x < to; ++x, ++taps) {
    const int32_t* index = &columns.index[size_t(x) * 4];
    for (int c = 0; c < channels; ++c) {
      int32_t s[4];
      for (int k = 0; k < 4; ++k) s[k] = Operand(row[size_t(index[k]) * size_t(pixelStride) + size_t(c)]);
      out[size_t(x) * size_t(channels) + size_t(c)] = Horizontal<T>(s, *taps);
    }
  }
}

#if defined(DAUBERY_HALVING_AVX2)
bool HasAvx2() {
  static const bool available = __builtin_cpu_supports("avx2");
  return available;
}

// Two weights as the word pair _mm256_madd_epi16 multiplies.
DAUBERY_TARGET_AVX2 __m256i WordPair(int32_t first, int32_t second) {
  return _mm256_set1_epi32(int32_t(uint32_t(uint16_t(first)) | (uint32_t(uint16_t(second)) << 16)));
}

// 16 bytes at low in the low lane, 16 at high in the high lane.
DAUBERY_TARGET_AVX2 inline __m256i TwoLoads(const void* low, const void* high) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(static_cast<const __m128i*>(low))),
                                 _mm_loadu_si128(static_cast<const __m128i*>(high)), 1);
}

// 8-bit run: four samples per 16-byte load. The group of samples j..j+3
// loads at byte 2j - (j mod C), and two shuffles lay out each sample's taps
// 0, 1 and 2, 3 as zero-extended word pairs; all sixteen bytes fit for any j
// when C is 1 to 3, and for j a multiple of 4 when C is 4 (its only case).
// Returns the offset.
size_t GroupShuffles(int channels, int j, char* first, char* second) {
  const int at = 2 * j - j % channels;
  for (int i = 0; i < 4; ++i) {
    const int x = (j + i) / channels, c = (j + i) % channels;
    const int base = 2 * x * channels + c - at;
    first[4 * i] = char(base);
    first[4 * i + 2] = char(base + channels);
    second[4 * i] = char(base + 2 * channels);
    second[4 * i + 2] = char(base + 3 * channels);
    first[4 * i + 1] = first[4 * i + 3] = second[4 * i + 1] = second[4 * i + 3] = char(-1);
  }
  return size_t(at);
}

// The same group with its four taps side by side per sample, for whole taps.
void GroupTaps(int channels, int j, char* four) {
  const int at = 2 * j - j % channels;
  for (int i = 0; i < 4; ++i) {
    const int base = 2 * ((j + i) / channels) * channels + (j + i) % channels - at;
    for (int k = 0; k < 4; ++k) four[4 * i + k] = char(base + k * channels);
  }
}

// The twelve groups of three 16-sample steps, whose pattern repeats every
// 96 bytes, and the shuffles of a group by its first sample's channel (all
// they depend on); made once per channel count.
struct RunShuffles {
  char first[12][16];
  char second[12][16];
  char firstOf[4][16];
  char secondOf[4][16];
  char four[12][16];
  char fourOf[4][16];
};

const RunShuffles& RunShufflesFor(int channels) {
  static const auto table = [] {
    std::vector<RunShuffles> made(5);
    for (int channels = 1; channels <= 4; ++channels) {
      RunShuffles& r = made[size_t(channels)];
      for (int g = 0; g < 12; ++g) {
        GroupShuffles(channels, 4 * g, r.first[g], r.second[g]);  // loads at GroupOffsets::at[g]
        GroupTaps(channels, 4 * g, r.four[g]);
      }
      for (int c = 0; c < channels; ++c) {
        GroupShuffles(channels, c, r.firstOf[c], r.secondOf[c]);
        GroupTaps(channels, c, r.fourOf[c]);
      }
    }
    return made;
  }();
  return table[size_t(channels)];
}

// Sixteen samples from the four loads at q + at[0..3].
DAUBERY_TARGET_AVX2 inline void FilterRunStep(const unsigned char* q, const size_t* at, const __m256i* first,
                                              const __m256i* second, __m256i w01, __m256i w23, int16_t* out) {
  const __m256i half = _mm256_set1_epi32(128);
  __m256i h[2];
  for (int v = 0; v < 2; ++v) {
    const __m256i in = TwoLoads(q + at[2 * v], q + at[2 * v + 1]);
    const __m256i a = _mm256_shuffle_epi8(in, first[v]);
    const __m256i b = _mm256_shuffle_epi8(in, second[v]);
    const __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(a, w01), _mm256_madd_epi16(b, w23));
    h[v] = _mm256_srai_epi32(_mm256_add_epi32(sum, half), 8);
  }
  // Lanes hold groups 0, 2 | 1, 3 after the pack: put the quarters in order.
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                      _mm256_permute4x64_epi64(_mm256_packs_epi32(h[0], h[1]), 0xD8));
}

// Whole taps: each group's four taps in one shuffle, summed in pairs by the
// byte multiply and then across pairs; groups 0, 2 | 1, 3 in the two loads
// come out in order.
DAUBERY_TARGET_AVX2 inline void FilterRunStepWhole(const unsigned char* q, const size_t* at, const __m256i* four,
                                                   __m256i weights, int16_t* out) {
  const __m256i x = _mm256_shuffle_epi8(TwoLoads(q + at[0], q + at[2]), four[0]);
  const __m256i y = _mm256_shuffle_epi8(TwoLoads(q + at[1], q + at[3]), four[1]);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                      _mm256_hadd_epi16(_mm256_maddubs_epi16(x, weights), _mm256_maddubs_epi16(y, weights)));
}

template <bool kWhole>
DAUBERY_TARGET_AVX2 inline void Step16(const unsigned char* q, const size_t* at, const __m256i* first,
                                       const __m256i* second, __m256i w01, __m256i w23, __m256i weightBytes,
                                       int16_t* out) {
  if (kWhole)
    FilterRunStepWhole(q, at, first, weightBytes, out);
  else
    FilterRunStep(q, at, first, second, w01, w23, out);
}

// RunShuffles::at for C channels as constants, so the loads take them as
// displacements instead of twelve registers.
template <int C>
struct GroupOffsets {
  size_t at[12];
  constexpr GroupOffsets() : at() {
    for (int g = 0; g < 12; ++g) at[g] = size_t(8 * g - (4 * g) % C);
  }
};

// Returns the samples done; `bytes` may be read from p.
template <bool kWhole, int kChannels>
DAUBERY_TARGET_AVX2 int FilterRunAvx2(const unsigned char* p, int samples, size_t bytes, ptrdiff_t ahead,
                                      const Taps& t, int16_t* out) {
  constexpr int channels = kChannels;
  static constexpr GroupOffsets<kChannels> offsets;
  const size_t* at = offsets.at;
  const RunShuffles& r = RunShufflesFor(channels);
  __m256i maskFirst[6], maskSecond[6];
  for (int m = 0; m < 6; ++m) {
    if (kWhole) {
      const int g = 4 * (m / 2) + m % 2;
      maskFirst[m] = TwoLoads(r.four[g], r.four[g + 2]);
    } else {
      maskFirst[m] = TwoLoads(r.first[2 * m], r.first[2 * m + 1]);
      maskSecond[m] = TwoLoads(r.second[2 * m], r.second[2 * m + 1]);
    }
  }
  const __m256i w01 = WordPair(t.high[0], t.high[1]), w23 = WordPair(t.high[2], t.high[3]);
  const uint32_t packed = uint32_t(uint8_t(t.high[0])) | uint32_t(uint8_t(t.high[1])) << 8 |
                          uint32_t(uint8_t(t.high[2])) << 16 | uint32_t(uint8_t(t.high[3])) << 24;
  const __m256i weightBytes = _mm256_set1_epi32(int32_t(packed));
  int j = 0;
  const unsigned char* q = p;
  // Three steps at a time keep every shuffle and offset a constant.
  for (; j + 48 <= samples && size_t(q - p) + at[11] + 16 <= bytes; j += 48, q += 96) {
    _mm_prefetch(reinterpret_cast<const char*>(q) + ahead, _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(q + 64) + ahead, _MM_HINT_T0);
    for (int step = 0; step < 3; ++step)
      Step16<kWhole>(q, at + 4 * step, maskFirst + 2 * step, maskSecond + 2 * step, w01, w23, weightBytes,
                     out + j + 16 * step);
  }
  for (int step = 0; step < 3 && j + 16 <= samples && size_t(q - p) + at[4 * step + 3] + 16 <= bytes;
       ++step, j += 16)
    Step16<kWhole>(q, at + 4 * step, maskFirst + 2 * step, maskSecond + 2 * step, w01, w23, weightBytes, out + j);
  // A last step that ends at `samples`, rewriting equal values before it.
  if (j < samples && samples >= 16) {
    const int from = samples - 16;
    size_t at[4];
    int c[4];
    for (int g = 0; g < 4; ++g) {
      c[g] = (from + 4 * g) % channels;
      at[g] = size_t(2 * (from + 4 * g) - c[g]);
    }
    if (at[3] + 16 <= bytes) {
      __m256i f[2], s[2];
      if (kWhole) {
        f[0] = TwoLoads(r.fourOf[c[0]], r.fourOf[c[2]]);
        f[1] = TwoLoads(r.fourOf[c[1]], r.fourOf[c[3]]);
      } else {
        f[0] = TwoLoads(r.firstOf[c[0]], r.firstOf[c[1]]);
        f[1] = TwoLoads(r.firstOf[c[2]], r.firstOf[c[3]]);
        s[0] = TwoLoads(r.secondOf[c[0]], r.secondOf[c[1]]);
        s[1] = TwoLoads(r.secondOf[c[2]], r.secondOf[c[3]]);
      }
      Step16<kWhole>(p, at, f, s, w01, w23, weightBytes, out + from);
      j = samples;
    }
  }
  return j;
}

using FilterRunFunction = int (*)(const unsigned char*, int, size_t, ptrdiff_t, const Taps&, int16_t*);

// The run kernel of a channel count (1 to 4).
template <bool kWhole>
FilterRunFunction FilterRunFor(int channels) {
  static const FilterRunFunction kernels[4] = {FilterRunAvx2<kWhole, 1>, FilterRunAvx2<kWhole, 2>,
                                               FilterRunAvx2<kWhole, 3>, FilterRunAvx2<kWhole, 4>};
  return kernels[channels - 1];
}

// 16-bit run pairs: element i = (x, c) holds the biased words of pixels 2x
// and 2x + 1 of channel c. Returns the pairs done. One per channel count, so
// the offsets of the loads and stores are constants.
template <int kChannels>
DAUBERY_TARGET_AVX2 int PairWordsAvx2(const unsigned short* p, int pairs, size_t words, ptrdiff_t ahead,
                                      int32_t* pairWords) {
  constexpr int channels = kChannels;
  const int perLoad = channels == 3 ? 1 : 4 / channels;
  // Made once: every block of every row asks for it.
  static const auto mask = [] {
    std::array<char, 16> made;
    made.fill(char(-1));
    for (int i = 0; i < (channels == 3 ? 1 : 4 / channels) * channels; ++i) {
      const int word = (i / channels) * 2 * channels + i % channels;
      made[size_t(4 * i)] = char(2 * word);
      made[size_t(4 * i + 1)] = char(2 * word + 1);
      made[size_t(4 * i + 2)] = char(2 * (word + channels));
      made[size_t(4 * i + 3)] = char(2 * (word + channels) + 1);
    }
    return made;
  }();
  const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask.data()));
  const __m128i bias = _mm_set1_epi16(kBias);
  const __m256i m2 = _mm256_broadcastsi128_si256(m), bias2 = _mm256_broadcastsi128_si256(bias);
  const int step = 2 * channels * perLoad;  // words per load
  int x = 0;
  // Two loads per shuffle, two shuffles per round: the loop's own counting
  // and one prefetch are spread over four loads.
  const unsigned short* q = p;
  int32_t* to = pairWords;
  const size_t roundWords = size_t(4 * step);
  for (; x + 4 * perLoad <= pairs && size_t(q - p) + roundWords + 8 - size_t(step) <= words;
       x += 4 * perLoad, q += roundWords, to += 4 * perLoad * channels) {
    _mm_prefetch(reinterpret_cast<const char*>(q) + ahead, _MM_HINT_T0);
    const __m256i v = _mm256_sub_epi16(_mm256_shuffle_epi8(TwoLoads(q, q + step), m2), bias2);
    const __m256i w = _mm256_sub_epi16(_mm256_shuffle_epi8(TwoLoads(q + 2 * step, q + 3 * step), m2), bias2);
    const int lane = perLoad * channels;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm256_castsi256_si128(v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + lane), _mm256_extracti128_si256(v, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 2 * lane), _mm256_castsi256_si128(w));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 3 * lane), _mm256_extracti128_si256(w, 1));
  }
  for (; x + 2 * perLoad <= pairs && size_t(2 * channels * x + step + 8) <= words; x += 2 * perLoad) {
    const unsigned short* r = p + 2 * channels * x;
    _mm_prefetch(reinterpret_cast<const char*>(r) + ahead, _MM_HINT_T0);
    const __m256i v = _mm256_sub_epi16(_mm256_shuffle_epi8(TwoLoads(r, r + step), m2), bias2);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pairWords + channels * x), _mm256_castsi256_si128(v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pairWords + channels * (x + perLoad)), _mm256_extracti128_si256(v, 1));
  }
  for (; x + perLoad <= pairs && size_t(2 * channels * x + 8) <= words; x += perLoad) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * channels * x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pairWords + channels * x),
                     _mm_sub_epi16(_mm_shuffle_epi8(v, m), bias));
  }
  return x;
}

using PairWordsFunction = int (*)(const unsigned short*, int, size_t, ptrdiff_t, int32_t*);

PairWordsFunction PairWordsFor(int channels) {
  static const PairWordsFunction kernels[4] = {PairWordsAvx2<1>, PairWordsAvx2<2>, PairWordsAvx2<3>,
                                               PairWordsAvx2<4>};
  return kernels[channels - 1];
}

// Sixteen samples from the pair words at j; the samples' order is kept.
DAUBERY_TARGET_AVX2 inline void FilterPairWordsStep(const int32_t* pairWords, int channels, int j, __m256i h01,
                                                    __m256i h23, __m256i l01, __m256i l23, int16_t* out) {
  const __m256i half = _mm256_set1_epi32(16384);
  __m256i h[2];
  for (int v = 0; v < 2; ++v) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairWords + j + 8 * v));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairWords + j + 8 * v + channels));
    const __m256i high = _mm256_add_epi32(_mm256_madd_epi16(a, h01), _mm256_madd_epi16(b, h23));
    const __m256i low = _mm256_add_epi32(_mm256_madd_epi16(a, l01), _mm256_madd_epi16(b, l23));
    h[v] = _mm256_srai_epi32(_mm256_add_epi32(_mm256_add_epi32(high, _mm256_srai_epi32(low, 7)), half), 15);
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j),
                      _mm256_permute4x64_epi64(_mm256_packs_epi32(h[0], h[1]), 0xD8));
}

DAUBERY_TARGET_AVX2 int FilterPairWordsAvx2(const int32_t* pairWords, int channels, int samples, const Taps& t,
                                            int16_t* out) {
  const __m256i h01 = WordPair(t.high[0], t.high[1]), h23 = WordPair(t.high[2], t.high[3]);
  const __m256i l01 = WordPair(t.low[0], t.low[1]), l23 = WordPair(t.low[2], t.low[3]);
  if (samples < 16) return 0;
  int j = 0;
  for (; j + 16 <= samples; j += 16) FilterPairWordsStep(pairWords, channels, j, h01, h23, l01, l23, out);
  // A last step that ends at `samples`, rewriting equal values before it.
  if (j < samples) FilterPairWordsStep(pairWords, channels, samples - 16, h01, h23, l01, l23, out);
  return samples;
}

// Sixteen samples' sums of the four rows, split as the pairs fall: samples
// 0-3 and 8-11 in `first`, 4-7 and 12-15 in `second`.
struct RowSums {
  __m256i first, second;
};

DAUBERY_TARGET_AVX2 RowSums SumRows(const int16_t* const* rows, size_t i, __m256i w01, __m256i w23) {
  const __m256i r0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[0] + i));
  const __m256i r1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[1] + i));
  const __m256i r2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[2] + i));
  const __m256i r3 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[3] + i));
  return {_mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(r0, r1), w01),
                           _mm256_madd_epi16(_mm256_unpacklo_epi16(r2, r3), w23)),
          _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(r0, r1), w01),
                           _mm256_madd_epi16(_mm256_unpackhi_epi16(r2, r3), w23))};
}

DAUBERY_TARGET_AVX2 inline __m256i RoundShift(__m256i v, __m256i half, __m128i by) {
  return _mm256_sra_epi32(_mm256_add_epi32(v, half), by);
}

DAUBERY_TARGET_AVX2 size_t CombineRowsAvx2(const int16_t* const* rowsIn, const Taps& t, size_t count,
                                           unsigned char* out, int shift) {
  // Local row addresses: byte stores may alias anything, so the caller's would be reloaded every step.
  const int16_t* const rows[4] = {rowsIn[0], rowsIn[1], rowsIn[2], rowsIn[3]};
  const __m256i w01 = WordPair(t.high[0], t.high[1]), w23 = WordPair(t.high[2], t.high[3]);
  const __m256i half = _mm256_set1_epi32(1 << (shift - 1));
  const __m128i by = _mm_cvtsi32_si128(shift);
  if (count < 32) return 0;
  for (size_t i = 0, last = 0; !last; i += 32) {
    if (i + 32 >= count) {
      i = count - 32;
      last = 1;
    }
    __m256i words[2];
    for (int v = 0; v < 2; ++v) {
      const RowSums s = SumRows(rows, i + 16 * size_t(v), w01, w23);
      // The pack puts the split halves back in order within each lane.
      words[v] = _mm256_packs_epi32(RoundShift(s.first, half, by), RoundShift(s.second, half, by));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                        _mm256_permute4x64_epi64(_mm256_packus_epi16(words[0], words[1]), 0xD8));
  }
  return count;
}

// Two 8-bit rows from six intermediate rows: rows 0-3 with `first`, rows 2-5
// with `second`. The pairs of rows 2 and 3 serve both, so each is loaded and
// interleaved once; the sums are those of CombineRowsAvx2.
DAUBERY_TARGET_AVX2 size_t CombineTwoRowsAvx2(const int16_t* const* rowsIn, const Taps& first, const Taps& second,
                                              size_t count, unsigned char* outFirst, unsigned char* outSecond,
                                              int shift) {
  const int16_t* const rows[6] = {rowsIn[0], rowsIn[1], rowsIn[2], rowsIn[3], rowsIn[4], rowsIn[5]};
  const __m256i a01 = WordPair(first.high[0], first.high[1]), a23 = WordPair(first.high[2], first.high[3]);
  const __m256i b01 = WordPair(second.high[0], second.high[1]), b23 = WordPair(second.high[2], second.high[3]);
  const __m256i half = _mm256_set1_epi32(1 << (shift - 1));
  const __m128i by = _mm_cvtsi32_si128(shift);
  if (count < 32) return 0;
  for (size_t i = 0, last = 0; !last; i += 32) {
    if (i + 32 >= count) {
      i = count - 32;
      last = 1;
    }
    __m256i wordsFirst[2], wordsSecond[2];
    for (int v = 0; v < 2; ++v) {
      const size_t at = i + 16 * size_t(v);
      __m256i r[6];
      for (int k = 0; k < 6; ++k) r[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k] + at));
      const __m256i low01 = _mm256_unpacklo_epi16(r[0], r[1]), high01 = _mm256_unpackhi_epi16(r[0], r[1]);
      const __m256i low23 = _mm256_unpacklo_epi16(r[2], r[3]), high23 = _mm256_unpackhi_epi16(r[2], r[3]);
      const __m256i low45 = _mm256_unpacklo_epi16(r[4], r[5]), high45 = _mm256_unpackhi_epi16(r[4], r[5]);
      wordsFirst[v] = _mm256_packs_epi32(
          RoundShift(_mm256_add_epi32(_mm256_madd_epi16(low01, a01), _mm256_madd_epi16(low23, a23)), half, by),
          RoundShift(_mm256_add_epi32(_mm256_madd_epi16(high01, a01), _mm256_madd_epi16(high23, a23)), half, by));
      wordsSecond[v] = _mm256_packs_epi32(
          RoundShift(_mm256_add_epi32(_mm256_madd_epi16(low23, b01), _mm256_madd_epi16(low45, b23)), half, by),
          RoundShift(_mm256_add_epi32(_mm256_madd_epi16(high23, b01), _mm256_madd_epi16(high45, b23)), half, by));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(outFirst + i),
                        _mm256_permute4x64_epi64(_mm256_packus_epi16(wordsFirst[0], wordsFirst[1]), 0xD8));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(outSecond + i),
                        _mm256_permute4x64_epi64(_mm256_packus_epi16(wordsSecond[0], wordsSecond[1]), 0xD8));
  }
  return count;
}

// 16 samples rounded from their split sums.
DAUBERY_TARGET_AVX2 inline __m256i SixteenBitSamples(const RowSums& high, const RowSums& low) {
  const __m256i half = _mm256_set1_epi32(16384), bias = _mm256_set1_epi32(kBias);
  const __m256i top = _mm256_set1_epi16(int16_t(32768));
  __m256i v[2] = {_mm256_add_epi32(high.first, _mm256_srai_epi32(low.first, 7)),
                  _mm256_add_epi32(high.second, _mm256_srai_epi32(low.second, 7))};
  for (__m256i& w : v) w = _mm256_add_epi32(_mm256_srai_epi32(_mm256_add_epi32(w, half), 15), bias);
  // The unsigned pack clamps below 0; one word minimum clamps above 32768.
  return _mm256_min_epu16(_mm256_packus_epi32(v[0], v[1]), top);
}

// The split sums of one row pair's interleaved words.
DAUBERY_TARGET_AVX2 inline RowSums PairSums(__m256i low01, __m256i high01, __m256i low23, __m256i high23,
                                            __m256i w01, __m256i w23) {
  return {_mm256_add_epi32(_mm256_madd_epi16(low01, w01), _mm256_madd_epi16(low23, w23)),
          _mm256_add_epi32(_mm256_madd_epi16(high01, w01), _mm256_madd_epi16(high23, w23))};
}

DAUBERY_TARGET_AVX2 size_t CombineRowsAvx2(const int16_t* const* rows, const Taps& t, size_t count,
                                           unsigned short* out, int) {
  const __m256i h01 = WordPair(t.high[0], t.high[1]), h23 = WordPair(t.high[2], t.high[3]);
  const __m256i l01 = WordPair(t.low[0], t.low[1]), l23 = WordPair(t.low[2], t.low[3]);
  if (count < 16) return 0;
  for (size_t i = 0, last = 0; !last; i += 16) {
    if (i + 16 >= count) {
      i = count - 16;
      last = 1;
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                        SixteenBitSamples(SumRows(rows, i, h01, h23), SumRows(rows, i, l01, l23)));
  }
  return count;
}

// Two 16-bit rows from six intermediate rows, as the 8-bit form: the words
// of rows 2 and 3 are loaded and interleaved once for both.
DAUBERY_TARGET_AVX2 size_t CombineTwoRowsAvx2(const int16_t* const* rowsIn, const Taps& first, const Taps& second,
                                              size_t count, unsigned short* outFirst, unsigned short* outSecond,
                                              int) {
  const int16_t* const rows[6] = {rowsIn[0], rowsIn[1], rowsIn[2], rowsIn[3], rowsIn[4], rowsIn[5]};
  const __m256i ah01 = WordPair(first.high[0], first.high[1]), ah23 = WordPair(first.high[2], first.high[3]);
  const __m256i al01 = WordPair(first.low[0], first.low[1]), al23 = WordPair(first.low[2], first.low[3]);
  const __m256i bh01 = WordPair(second.high[0], second.high[1]), bh23 = WordPair(second.high[2], second.high[3]);
  const __m256i bl01 = WordPair(second.low[0], second.low[1]), bl23 = WordPair(second.low[2], second.low[3]);
  if (count < 16) return 0;
  for (size_t i = 0, last = 0; !last; i += 16) {
    if (i + 16 >= count) {
      i = count - 16;
      last = 1;
    }
    __m256i r[6];
    for (int k = 0; k < 6; ++k) r[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k] + i));
    const __m256i low01 = _mm256_unpacklo_epi16(r[0], r[1]), high01 = _mm256_unpackhi_epi16(r[0], r[1]);
    const __m256i low23 = _mm256_unpacklo_epi16(r[2], r[3]), high23 = _mm256_unpackhi_epi16(r[2], r[3]);
    const __m256i low45 = _mm256_unpacklo_epi16(r[4], r[5]), high45 = _mm256_unpackhi_epi16(r[4], r[5]);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(outFirst + i),
                        SixteenBitSamples(PairSums(low01, high01, low23, high23, ah01, ah23),
                                          PairSums(low01, high01, low23, high23, al01, al23)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(outSecond + i),
                        SixteenBitSamples(PairSums(low23, high23, low45, high45, bh01, bh23),
                                          PairSums(low23, high23, low45, high45, bl01, bl23)));
  }
  return count;
}

// Paired 16-bit rows, three channels: each 128-bit lane holds the pixel
// pairs of one output pixel as [R, G, B, unused] pair words, so a lane's
// taps come from one 16-byte window and no pair words go through memory.
// The lane offsets of a 32-byte load at word 6x - 2: pixel pair x starts at
// word 2 of the low lane, pair x + 1 at word 0 of the high lane.
alignas(32) constexpr char kPairLanes[32] = {4, 5, 10, 11, 6, 7, 12, 13, 8, 9, 14, 15, -1, -1, -1, -1,
                                             0, 1, 6, 7,   2, 3, 8, 9,   4, 5, 10, 11, -1, -1, -1, -1};
// Both lanes from windows that start at their pixel pair.
alignas(32) constexpr char kPairLanesAtStart[32] = {0, 1, 6, 7, 2, 3, 8, 9, 4, 5, 10, 11, -1, -1, -1, -1,
                                                    0, 1, 6, 7, 2, 3, 8, 9, 4, 5, 10, 11, -1, -1, -1, -1};

// The taps of the pair kernels as word pairs.
struct PairWeights {
  __m256i h01, h23, l01, l23;
};

DAUBERY_TARGET_AVX2 inline PairWeights WeightsOf(const Taps& t) {
  return {WordPair(t.high[0], t.high[1]), WordPair(t.high[2], t.high[3]), WordPair(t.low[0], t.low[1]),
          WordPair(t.low[2], t.low[3])};
}

// The split sum of eight samples from their taps 0, 1 (a) and 2, 3 (b),
// before the final shift by 15.
DAUBERY_TARGET_AVX2 inline __m256i PairSum(__m256i a, __m256i b, const PairWeights& w, __m256i rounding) {
  const __m256i high = _mm256_add_epi32(_mm256_madd_epi16(a, w.h01), _mm256_madd_epi16(b, w.h23));
  const __m256i low = _mm256_add_epi32(_mm256_madd_epi16(a, w.l01), _mm256_madd_epi16(b, w.l23));
  return _mm256_add_epi32(_mm256_add_epi32(high, _mm256_srai_epi32(low, 7)), rounding);
}

// Pixel pairs x and x + 1 of a row as biased pair words, from `p` = word 6x.
DAUBERY_TARGET_AVX2 inline __m256i PairLanes(const unsigned short* p, __m256i lanes, __m256i bias) {
  return _mm256_sub_epi16(
      _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - 2)), lanes), bias);
}

// Two rows' sums shifted by 15 as (first, second) word pairs: the first's
// from its low word, the second's from the high word of twice its sum
// (PairedRowsFit keeps both within range), then the six used pair words of
// the two lanes moved together.
DAUBERY_TARGET_AVX2 inline void StorePairs(__m256i first, __m256i second, __m256i together, int16_t* out) {
  const __m256i pairs = _mm256_blend_epi16(_mm256_srai_epi32(first, 15), _mm256_add_epi32(second, second), 0xAA);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permutevar8x32_epi32(pairs, together));
}

// Four pixels x to x + 3 of both rows from the pixel pairs x, x + 1 (a0,
// b0), x + 2, x + 3 (a2, b2) and x + 4 (the low lanes of a4, b4).
DAUBERY_TARGET_AVX2 inline void FilterRowPairStep(__m256i a0, __m256i a2, __m256i a4, __m256i b0, __m256i b2,
                                                  __m256i b4, const PairWeights& w, __m256i rounding,
                                                  __m256i together, int16_t* out) {
  StorePairs(PairSum(a0, _mm256_permute2x128_si256(a0, a2, 0x21), w, rounding),
             PairSum(b0, _mm256_permute2x128_si256(b0, b2, 0x21), w, rounding), together, out);
  StorePairs(PairSum(a2, _mm256_permute2x128_si256(a2, a4, 0x21), w, rounding),
             PairSum(b2, _mm256_permute2x128_si256(b2, b4, 0x21), w, rounding), together, out + 12);
}

// Pairs x, x + 1 from windows at their own start (x = 0 has no word before it).
DAUBERY_TARGET_AVX2 inline __m256i PairLanesAtStart(const unsigned short* p, __m256i atStart, __m256i bias) {
  return _mm256_sub_epi16(_mm256_shuffle_epi8(TwoLoads(p, p + 6), atStart), bias);
}

// Pixel pair x + 4 alone in the low lane, from the 16 bytes that end with it.
DAUBERY_TARGET_AVX2 inline __m256i LastPairLane(const unsigned short* p, __m256i lanes, __m256i bias) {
  const __m128i window = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 22));
  return _mm256_sub_epi16(_mm256_shuffle_epi8(_mm256_castsi128_si256(window), lanes), bias);
}

// Run pixels [0, n) of two rows into pair words, four pixels a step and a
// last step that ends at n, rewriting equal values before it; `words` (at
// least 6n + 6, what the taps read) may be read from each row. The stores
// reach eight bytes past pixel n - 1. Returns the pixels done.
DAUBERY_TARGET_AVX2 int FilterRowPairRunAvx2(const unsigned short* first, const unsigned short* second, int n,
                                             size_t words, ptrdiff_t ahead, const Taps& t, int16_t* out) {
  if (n < 4 || words < size_t(6 * n + 6)) return 0;
  const PairWeights w = WeightsOf(t);
  const __m256i rounding = _mm256_set1_epi32(16384), bias = _mm256_set1_epi16(kBias);
  const __m256i lanes = _mm256_load_si256(reinterpret_cast<const __m256i*>(kPairLanes));
  const __m256i atStart = _mm256_load_si256(reinterpret_cast<const __m256i*>(kPairLanesAtStart));
  const __m256i together = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
  __m256i a0 = PairLanesAtStart(first, atStart, bias), b0 = PairLanesAtStart(second, atStart, bias);
  int x = 0;
  for (; x + 4 <= n && size_t(6 * x + 38) <= words; x += 4) {
    const unsigned short* p = first + 6 * x;
    const unsigned short* q = second + 6 * x;
    _mm_prefetch(reinterpret_cast<const char*>(p) + ahead, _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(q) + ahead, _MM_HINT_T0);
    const __m256i a2 = PairLanes(p + 12, lanes, bias), a4 = PairLanes(p + 24, lanes, bias);
    const __m256i b2 = PairLanes(q + 12, lanes, bias), b4 = PairLanes(q + 24, lanes, bias);
    FilterRowPairStep(a0, a2, a4, b0, b2, b4, w, rounding, together, out + 6 * x);
    a0 = a4;
    b0 = b4;
  }
  if (x < n) {
    x = n - 4;
    const unsigned short* p = first + 6 * x;
    const unsigned short* q = second + 6 * x;
    a0 = x == 0 ? PairLanesAtStart(p, atStart, bias) : PairLanes(p, lanes, bias);
    b0 = x == 0 ? PairLanesAtStart(q, atStart, bias) : PairLanes(q, lanes, bias);
    FilterRowPairStep(a0, PairLanes(p + 12, lanes, bias), LastPairLane(p, lanes, bias), b0,
                      PairLanes(q + 12, lanes, bias), LastPairLane(q, lanes, bias), w, rounding, together,
                      out + 6 * x);
  }
  return n;
}

// One output row from two pair rows; the sums and clamps of Vertical.
DAUBERY_TARGET_AVX2 size_t CombineRowPairAvx2(const int16_t* pairs01, const int16_t* pairs23, const Taps& t,
                                              size_t count, unsigned short* out) {
  if (count < 16) return 0;
  const PairWeights w = WeightsOf(t);
  // The bias rides in the sum before the shift: kBias * 2^15 plus the rounding.
  const __m256i rounding = _mm256_set1_epi32(16384 + (kBias << 15));
  const __m256i top = _mm256_set1_epi16(int16_t(32768));
  for (size_t i = 0, last = 0; !last; i += 16) {
    if (i + 16 >= count) {
      i = count - 16;
      last = 1;
    }
    __m256i v[2];
    for (int h = 0; h < 2; ++h) {
      const size_t at = 2 * (i + 8 * size_t(h));
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairs01 + at));
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairs23 + at));
      v[h] = _mm256_srai_epi32(PairSum(a, b, w, rounding), 15);
    }
    // The unsigned pack clamps below 0, the word minimum above 32768.
    const __m256i samples = _mm256_permute4x64_epi64(_mm256_packus_epi32(v[0], v[1]), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_min_epu16(samples, top));
  }
  return count;
}

// The AVX-512 forms: the same sums as the AVX2 ones, twice the samples per
// instruction, and byte or word permutes across the whole register where
// AVX2 needs a shuffle per 16-byte lane.
#if defined(__clang__)
// Clang takes no vector width in the target attribute; the intrinsics set it.
#define DAUBERY_TARGET_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))
#else
#define DAUBERY_TARGET_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi,prefer-vector-width=512")))
#endif

bool avx512Enabled = true;

bool HasAvx512() {
  static const bool available =
      __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
  return available && avx512Enabled;
}

DAUBERY_TARGET_AVX512 __m512i WordPair512(int32_t first, int32_t second) {
  return _mm512_set1_epi32(int32_t(uint32_t(uint16_t(first)) | (uint32_t(uint16_t(second)) << 16)));
}

// Zero-masked forms of the shifts, clamps and permutes: GCC 12 warns about
// the undefined source of the plain ones.
DAUBERY_TARGET_AVX512 inline __m512i ShiftRight512(__m512i v, unsigned int by) {
  return _mm512_maskz_srai_epi32(__mmask16(0xFFFF), v, by);
}
DAUBERY_TARGET_AVX512 inline __m512i ShiftRight512(__m512i v, __m128i by) {
  return _mm512_maskz_sra_epi32(__mmask16(0xFFFF), v, by);
}
DAUBERY_TARGET_AVX512 inline __m512i Clamp512(__m512i v, __m512i lo, __m512i hi) {
  return _mm512_maskz_min_epi32(__mmask16(0xFFFF), _mm512_maskz_max_epi32(__mmask16(0xFFFF), v, lo), hi);
}
// Packed dword halves of 2 x 16 samples back in sample order.
DAUBERY_TARGET_AVX512 inline __m512i InLaneOrder(__m512i packed) {
  return _mm512_maskz_permutexvar_epi64(__mmask8(0xFF), _mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7), packed);
}

// Steps start at multiples of C, so one set of permutes serves every step:
// 32 samples (30 for three channels, whose last two lanes the next step
// rewrites with equal values).
int Avx512Step(int channels) { return 32 - 32 % channels; }

// The permutes of the run kernels below by channel count, made once.
struct Avx512Permutes {
  alignas(64) unsigned char first[64];   // bytes of taps 0, 1 of 32 samples
  alignas(64) unsigned char second[64];  // taps 2, 3
  // The 16-bit run in three steps of 16 samples from a 64-word window at
  // runBase[s]: words of taps 0, 1 and 2, 3 of each sample.
  alignas(64) uint16_t runFirst[3][32];
  alignas(64) uint16_t runSecond[3][32];
  int runBase[3];
};

const Avx512Permutes& Avx512PermutesFor(int channels) {
  static const auto table = [] {
    std::vector<Avx512Permutes> made(5);
    for (int channels = 1; channels <= 4; ++channels) {
      Avx512Permutes& m = made[size_t(channels)];
      for (int i = 0; i < 32; ++i) {
        const int base = 2 * (i / channels) * channels + i % channels;
        m.first[2 * i] = static_cast<unsigned char>(base);
        m.first[2 * i + 1] = static_cast<unsigned char>(base + channels);
        m.second[2 * i] = static_cast<unsigned char>(base + 2 * channels);
        m.second[2 * i + 1] = static_cast<unsigned char>(base + 3 * channels);
      }
      for (int step = 0; step < 3; ++step) {
        m.runBase[step] = 2 * channels * (16 * step / channels);
        for (int i = 0; i < 16; ++i) {
          const int j = 16 * step + i;
          const int word = 2 * (j / channels) * channels + j % channels - m.runBase[step];
          for (int k = 0; k < 2; ++k) {
            m.runFirst[step][2 * i + k] = uint16_t(word + k * channels);
            m.runSecond[step][2 * i + k] = uint16_t(word + (k + 2) * channels);
          }
        }
      }
    }
    return made;
  }();
  return table[size_t(channels)];
}

// 8-bit whole run: two byte permutes of a 128-byte window lay out taps 0, 1
// and 2, 3 of 32 samples side by side for the byte multiply. Returns the
// samples done, a multiple of C.
DAUBERY_TARGET_AVX512 int FilterRunWholeAvx512(const unsigned char* p, int channels, int samples, size_t bytes,
                                               ptrdiff_t ahead, const Taps& t, int16_t* out) {
  const Avx512Permutes& m = Avx512PermutesFor(channels);
  const __m512i f = _mm512_load_si512(m.first), s = _mm512_load_si512(m.second);
  const __m512i w01 = _mm512_set1_epi16(int16_t(uint16_t(uint8_t(t.high[0]) | uint8_t(t.high[1]) << 8)));
  const __m512i w23 = _mm512_set1_epi16(int16_t(uint16_t(uint8_t(t.high[2]) | uint8_t(t.high[3]) << 8)));
  const int step = Avx512Step(channels);
  int j = 0;
  for (; j + 32 <= samples && 2 * size_t(j) + 128 <= bytes; j += step) {
    const unsigned char* q = p + 2 * size_t(j);
    _mm_prefetch(reinterpret_cast<const char*>(q) + ahead, _MM_HINT_T0);
    const __m512i low = _mm512_loadu_si512(q), high = _mm512_loadu_si512(q + 64);
    const __m512i a = _mm512_maddubs_epi16(_mm512_permutex2var_epi8(low, f, high), w01);
    const __m512i b = _mm512_maddubs_epi16(_mm512_permutex2var_epi8(low, s, high), w23);
    _mm512_storeu_si512(out + j, _mm512_add_epi16(a, b));
  }
  return j;
}

// 16-bit run without the pair words: each step's two word permutes of a
// biased 64-word window give taps 0, 1 and 2, 3 of 16 samples, three steps
// make 48 samples, a multiple of any C. Returns the samples done.
DAUBERY_TARGET_AVX512 int FilterRunWordsAvx512(const unsigned short* p, int channels, int samples, size_t words,
                                               ptrdiff_t ahead, const Taps& t, int16_t* out) {
  const Avx512Permutes& m = Avx512PermutesFor(channels);
  __m512i first[3], second[3];
  for (int step = 0; step < 3; ++step) {
    first[step] = _mm512_load_si512(m.runFirst[step]);
    second[step] = _mm512_load_si512(m.runSecond[step]);
  }
  const __m512i h01 = WordPair512(t.high[0], t.high[1]), h23 = WordPair512(t.high[2], t.high[3]);
  const __m512i l01 = WordPair512(t.low[0], t.low[1]), l23 = WordPair512(t.low[2], t.low[3]);
  const __m512i half = _mm512_set1_epi32(16384), bias = _mm512_set1_epi16(kBias);
  int j = 0;
  for (; j + 48 <= samples && 2 * size_t(j) + size_t(m.runBase[2]) + 64 <= words; j += 48) {
    const unsigned short* q = p + 2 * size_t(j);
    __m512i h[3];
    for (int step = 0; step < 3; ++step) {
      const unsigned short* w = q + m.runBase[step];
      _mm_prefetch(reinterpret_cast<const char*>(w) + ahead, _MM_HINT_T0);
      const __m512i low = _mm512_sub_epi16(_mm512_loadu_si512(w), bias);
      const __m512i high = _mm512_sub_epi16(_mm512_loadu_si512(w + 32), bias);
      const __m512i a = _mm512_permutex2var_epi16(low, first[step], high);
      const __m512i b = _mm512_permutex2var_epi16(low, second[step], high);
      const __m512i sumHigh = _mm512_add_epi32(_mm512_madd_epi16(a, h01), _mm512_madd_epi16(b, h23));
      const __m512i sumLow = _mm512_add_epi32(_mm512_madd_epi16(a, l01), _mm512_madd_epi16(b, l23));
      h[step] = ShiftRight512(_mm512_add_epi32(_mm512_add_epi32(sumHigh, ShiftRight512(sumLow, 7)), half), 15);
    }
    _mm512_storeu_si512(out + j, InLaneOrder(_mm512_packs_epi32(h[0], h[1])));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j + 32),
                        _mm512_maskz_cvtsepi32_epi16(__mmask16(0xFFFF), h[2]));
  }
  return j;
}

struct RowSums512 {
  __m512i first, second;
};

DAUBERY_TARGET_AVX512 RowSums512 SumRows512(const int16_t* const* rows, size_t i, __m512i w01, __m512i w23) {
  const __m512i r0 = _mm512_loadu_si512(rows[0] + i);
  const __m512i r1 = _mm512_loadu_si512(rows[1] + i);
  const __m512i r2 = _mm512_loadu_si512(rows[2] + i);
  const __m512i r3 = _mm512_loadu_si512(rows[3] + i);
  return {_mm512_add_epi32(_mm512_madd_epi16(_mm512_unpacklo_epi16(r0, r1), w01),
                           _mm512_madd_epi16(_mm512_unpacklo_epi16(r2, r3), w23)),
          _mm512_add_epi32(_mm512_madd_epi16(_mm512_unpackhi_epi16(r0, r1), w01),
                           _mm512_madd_epi16(_mm512_unpackhi_epi16(r2, r3), w23))};
}

DAUBERY_TARGET_AVX512 size_t CombineRowsAvx512(const int16_t* const* rows, const Taps& t, size_t count,
                                               unsigned char* out, int shift) {
  const __m512i w01 = WordPair512(t.high[0], t.high[1]), w23 = WordPair512(t.high[2], t.high[3]);
  const __m512i half = _mm512_set1_epi32(1 << (shift - 1));
  const __m128i by = _mm_cvtsi32_si128(shift);
  if (count < 64) return 0;
  for (size_t i = 0, last = 0; !last; i += 64) {
    if (i + 64 >= count) {
      i = count - 64;
      last = 1;
    }
    __m512i words[2];
    for (int v = 0; v < 2; ++v) {
      const RowSums512 s = SumRows512(rows, i + 32 * size_t(v), w01, w23);
      words[v] = _mm512_packs_epi32(ShiftRight512(_mm512_add_epi32(s.first, half), by),
                                    ShiftRight512(_mm512_add_epi32(s.second, half), by));
    }
    _mm512_storeu_si512(out + i, InLaneOrder(_mm512_packus_epi16(words[0], words[1])));
  }
  return count;
}

DAUBERY_TARGET_AVX512 size_t CombineRowsAvx512(const int16_t* const* rows, const Taps& t, size_t count,
                                               unsigned short* out, int) {
  const __m512i h01 = WordPair512(t.high[0], t.high[1]), h23 = WordPair512(t.high[2], t.high[3]);
  const __m512i l01 = WordPair512(t.low[0], t.low[1]), l23 = WordPair512(t.low[2], t.low[3]);
  const __m512i half = _mm512_set1_epi32(16384), bias = _mm512_set1_epi32(kBias);
  const __m512i zero = _mm512_setzero_si512(), top = _mm512_set1_epi32(32768);
  if (count < 32) return 0;
  for (size_t i = 0, last = 0; !last; i += 32) {
    if (i + 32 >= count) {
      i = count - 32;
      last = 1;
    }
    const RowSums512 high = SumRows512(rows, i, h01, h23);
    const RowSums512 low = SumRows512(rows, i, l01, l23);
    __m512i v[2] = {_mm512_add_epi32(high.first, ShiftRight512(low.first, 7)),
                    _mm512_add_epi32(high.second, ShiftRight512(low.second, 7))};
    for (__m512i& w : v) w = Clamp512(_mm512_add_epi32(ShiftRight512(_mm512_add_epi32(w, half), 15), bias), zero, top);
    _mm512_storeu_si512(out + i, _mm512_packus_epi32(v[0], v[1]));
  }
  return count;
}
#endif

}  // namespace

template <typename T>
Taps Quantise(const float* weights) {
  Taps t;
  if (kEightBit<T>) {
    QuantiseTo(weights, 14, t.high);
    return t;
  }
  int32_t fine[4];
  QuantiseTo(weights, 22, fine);
  for (int k = 0; k < 4; ++k) {
    t.high[k] = fine[k] >> 7;
    t.low[k] = fine[k] - t.high[k] * 128;
  }
  return t;
}

bool QuantiseWhole(const float* weights, Taps& taps) {
  Taps whole;
  QuantiseTo(weights, 7, whole.high);
  for (int k = 0; k < 4; ++k)
    if (weights[k] < 0.0f || whole.high[k] > 127 ||
        std::fabs(double(whole.high[k]) / 128.0 - double(weights[k])) > 1.0 / 4096.0)
      return false;
  whole.whole = true;
  taps = whole;
  return true;
}

template <typename T>
void FilterRow(const T* row, int pixelStride, int channels, int rowPixels, ptrdiff_t ahead, const Columns& columns,
               int width, int16_t* out, std::vector<int32_t>& scratch, bool wide) {
  FilterIndexedColumns(row, pixelStride, channels, columns, 0, columns.runFrom, columns.taps.data(), out);
  FilterIndexedColumns(row, pixelStride, channels, columns, columns.runTo, width,
                       columns.taps.data() + columns.runFrom, out);
  const int samples = (columns.runTo - columns.runFrom) * channels;
  int done = 0;
#if defined(DAUBERY_HALVING_AVX2)
  if (wide && HasAvx2() && pixelStride == channels && channels <= 4 && samples > 0) {
    const T* run = row + size_t(columns.runFirst) * size_t(channels);
    const size_t available = size_t(rowPixels - columns.runFirst) * size_t(channels);
    if (kEightBit<T>) {
      const auto* bytes = reinterpret_cast<const unsigned char*>(run);
      int16_t* runOut = out + size_t(columns.runFrom) * size_t(channels);
      if (columns.runTaps.whole) {
        // The AVX-512 steps stop at a multiple of C, where the AVX2 pattern starts again.
        const int fast =
            HasAvx512() ? FilterRunWholeAvx512(bytes, channels, samples, available, ahead, columns.runTaps, runOut) : 0;
        done += fast + FilterRunFor<true>(channels)(bytes + 2 * size_t(fast), samples - fast,
                                                    available - 2 * size_t(fast), ahead, columns.runTaps,
                                                    runOut + fast);
      } else {
        done += FilterRunFor<false>(channels)(bytes, samples, available, ahead, columns.runTaps, runOut);
      }
    } else {
      scratch.resize(size_t(kPairBlock + 1) * size_t(channels) + 4);
      const auto* words = reinterpret_cast<const unsigned short*>(run);
      if (HasAvx512())
        done = FilterRunWordsAvx512(words, channels, samples, available, ahead, columns.runTaps,
                                    out + size_t(columns.runFrom) * size_t(channels));
      const PairWordsFunction pairWords = PairWordsFor(channels);
      while (done < samples) {
        // Pairs [x, x + count] feed the block's count columns.
        const int x = done / channels, count = std::min(kPairBlock, samples / channels - x);
        const unsigned short* block = words + size_t(2 * x) * size_t(channels);
        int paired = pairWords(block, count + 1, available - size_t(2 * x) * size_t(channels), ahead, scratch.data());
        for (; paired <= count; ++paired)
          for (int c = 0; c < channels; ++c) {
            const size_t at = size_t(2 * paired * channels + c);
            const uint32_t even = uint16_t(Operand(block[at]));
            const uint32_t odd = uint16_t(Operand(block[at + size_t(channels)]));
            scratch[size_t(paired * channels + c)] = int32_t(even | (odd << 16));
          }
        const int filtered = FilterPairWordsAvx2(scratch.data(), channels, count * channels, columns.runTaps,
                                                 out + size_t(columns.runFrom) * size_t(channels) + size_t(done));
        FilterRunSamples(row, pixelStride, channels, columns, done + filtered, done + count * channels, out);
        done += count * channels;
      }
    }
  }
#else
  (void)wide;
  (void)rowPixels;
  (void)ahead;
  (void)scratch;
#endif
  FilterRunSamples(row, pixelStride, channels, columns, done, samples, out);
}

template <typename T>
void CombineRows(const int16_t* const* rows, const Taps& taps, size_t count, T* out, bool whole, bool wide) {
  const int shift = EightBitShift(whole);
  size_t i = 0;
#if defined(DAUBERY_HALVING_AVX2)
  if (wide && HasAvx512()) i = CombineRowsAvx512(rows, taps, count, out, shift);
  if (wide && HasAvx2() && i == 0) i = CombineRowsAvx2(rows, taps, count, out, shift);
#else
  (void)wide;
#endif
  for (; i < count; ++i) out[i] = Vertical<T>(rows[0][i], rows[1][i], rows[2][i], rows[3][i], taps, shift);
}

template <typename T>
void CombineTwoRows(const int16_t* const* rows, const Taps& first, const Taps& second, size_t count, T* outFirst,
                    T* outSecond, bool whole, bool wide) {
#if defined(DAUBERY_HALVING_AVX2)
  // Where AVX-512 runs, its single-row kernel is the faster.
  if (wide && !HasAvx512() && HasAvx2() && count >= (kEightBit<T> ? 32 : 16)) {
    CombineTwoRowsAvx2(rows, first, second, count, outFirst, outSecond, EightBitShift(whole));
    return;
  }
#endif
  CombineRows(rows, first, count, outFirst, whole, wide);
  CombineRows(rows + 2, second, count, outSecond, whole, wide);
}

namespace {

// The intermediate of sample (x, c) of a row, wherever column x reads.
int16_t IntermediateOf(const unsigned short* row, int pixelStride, const Columns& columns, int x, int c) {
  int32_t s[4];
  if (x >= columns.runFrom && x < columns.runTo) {
    const unsigned short* p = row + size_t(columns.runFirst + 2 * (x - columns.runFrom)) * size_t(pixelStride) + size_t(c);
    for (int k = 0; k < 4; ++k) s[k] = Operand(p[k * pixelStride]);
    return Horizontal<unsigned short>(s, columns.runTaps);
  }
  const int outside = x < columns.runFrom ? x : x - (columns.runTo - columns.runFrom);
  const int32_t* index = &columns.index[size_t(x) * 4];
  for (int k = 0; k < 4; ++k) s[k] = Operand(row[size_t(index[k]) * size_t(pixelStride) + size_t(c)]);
  return Horizontal<unsigned short>(s, columns.taps[size_t(outside)]);
}

#if defined(DAUBERY_HALVING_AVX2)
// Whether the pair kernels' shortcuts hold for 16-bit taps: word weights,
// and sums of any int16 operands within +-2^30 before the last shift (the
// horizontal pass doubles them), or within 2^31 with the bias added.
bool TapsFitPairs(const Taps& t, bool horizontal) {
  int64_t high = 0, low = 0;
  for (int k = 0; k < 4; ++k) {
    if (t.high[k] < (horizontal ? 0 : -32768) || t.high[k] > 32767 || t.low[k] < 0 || t.low[k] > 127) return false;
    high += t.high[k] < 0 ? -int64_t(t.high[k]) : int64_t(t.high[k]);
    low += t.low[k];
  }
  if (!horizontal) return high * 32768 + low * 256 + 16384 + (int64_t(kBias) << 15) < (int64_t(1) << 31);
  // Non-negative taps: the extremes are those of all operands at 32767 or at -32768.
  const int64_t most = high * 32767 + ((low * 32767) >> 7) + 16384;
  const int64_t least = -high * 32768 + ((-low * 32768) >> 7) + 16384;
  return most < (int64_t(1) << 30) && least >= -(int64_t(1) << 30);
}
#endif

}  // namespace

bool PairedRowsFit(int channels, int pixelStride, const Columns& columns, bool wide) {
#if defined(DAUBERY_HALVING_AVX2)
  return wide && HasAvx2() && !HasAvx512() && channels == 3 && pixelStride == 3 &&
         columns.runTo - columns.runFrom >= 4 && TapsFitPairs(columns.runTaps, true);
#else
  (void)channels;
  (void)pixelStride;
  (void)columns;
  (void)wide;
  return false;
#endif
}

void FilterRowPair(const unsigned short* first, const unsigned short* second, int pixelStride, int channels,
                   int rowPixels, ptrdiff_t ahead, const Columns& columns, int width, int16_t* out, bool wide) {
  int done = 0;  // run columns the kernel did
#if defined(DAUBERY_HALVING_AVX2)
  if (wide && HasAvx2() && channels == 3 && pixelStride == 3 && TapsFitPairs(columns.runTaps, true)) {
    const size_t at = size_t(columns.runFirst) * 3;
    done = FilterRowPairRunAvx2(first + at, second + at, columns.runTo - columns.runFrom,
                                size_t(rowPixels - columns.runFirst) * 3, ahead, columns.runTaps,
                                out + size_t(columns.runFrom) * 6);
  }
#else
  (void)rowPixels;
  (void)ahead;
  (void)wide;
#endif
  // After the kernel: its last store reaches into the next column.
  auto portable = [&](int from, int to) {
    for (int x = from; x < to; ++x)
      for (int c = 0; c < channels; ++c) {
        int16_t* pair = out + 2 * (size_t(x) * size_t(channels) + size_t(c));
        pair[0] = IntermediateOf(first, pixelStride, columns, x, c);
        pair[1] = IntermediateOf(second, pixelStride, columns, x, c);
      }
  };
  portable(0, columns.runFrom);
  portable(columns.runFrom + done, width);
}

void CombineRowPair(const int16_t* pairs01, const int16_t* pairs23, const Taps& taps, size_t count,
                    unsigned short* out, bool wide) {
  size_t i = 0;
#if defined(DAUBERY_HALVING_AVX2)
  if (wide && HasAvx2() && TapsFitPairs(taps, false)) i = CombineRowPairAvx2(pairs01, pairs23, taps, count, out);
#else
  (void)wide;
#endif
  for (; i < count; ++i)
    out[i] = Vertical<unsigned short>(pairs01[2 * i], pairs01[2 * i + 1], pairs23[2 * i], pairs23[2 * i + 1], taps, 0);
}

bool SetAvx512Kernels(bool enabled) {
#if defined(DAUBERY_HALVING_AVX2)
  const bool previous = avx512Enabled;
  avx512Enabled = enabled;
  return previous;
#else
  (void)enabled;
  return false;
#endif
}

template Taps Quantise<unsigned char>(const float*);
template Taps Quantise<unsigned short>(const float*);
template void FilterRow(const unsigned char*, int, int, int, ptrdiff_t, const Columns&, int, int16_t*,
                        std::vector<int32_t>&, bool);
template void FilterRow(const unsigned short*, int, int, int, ptrdiff_t, const Columns&, int, int16_t*,
                        std::vector<int32_t>&, bool);
template void CombineRows(const int16_t* const*, const Taps&, size_t, unsigned char*, bool, bool);
template void CombineRows(const int16_t* const*, const Taps&, size_t, unsigned short*, bool, bool);
template void CombineTwoRows(const int16_t* const*, const Taps&, const Taps&, size_t, unsigned char*, unsigned char*,
                             bool, bool);
template void CombineTwoRows(const int16_t* const*, const Taps&, const Taps&, size_t, unsigned short*,
                             unsigned short*, bool, bool);

}  // namespace fixed_halving
