// Integer kernels of exact 2:1 four-tap passes (used by resample.cpp).
//
// The horizontal pass turns each source row into 16-bit intermediate rows;
// the vertical pass combines four of them into samples, rounded to nearest.
// 8-bit: weights sum to 2^14, intermediates hold 64 x the sample (or 2^7
// and 128 x, where that is as close).
// 16-bit: samples are biased by -16384 to fit signed words, weights sum to
// 2^22 (split into a 2^15 part and seven low bits), intermediates hold the
// biased sample. Every kernel has a portable form beside the AVX2 one (and,
// for the hot loops, an AVX-512 one), with the same integer arithmetic and so
// the same samples.
// No Qt: the host plug-in links this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fixed_halving {

// The four weights of one output column or row as integers: high[k] * 128 +
// low[k] is the 16-bit weight at 2^22; 8-bit uses high alone, at 2^14, or
// at 2^7 for `whole` column taps, whose sums stay whole (128 x the sample).
struct Taps {
  int32_t high[4] = {0, 0, 0, 0};
  int32_t low[4] = {0, 0, 0, 0};
  bool whole = false;
};

// Weights that sum to 1 as the integers above; equal floats give equal taps.
template <typename T>
Taps Quantise(const float* weights);

// 8-bit column weights at 2^7 when none is negative and each is within
// 2^-12 of its float (a sum then moves by at most 1/8 of a code value);
// false leaves `taps` alone.
bool QuantiseWhole(const float* weights, Taps& taps);

// Where the taps of each output column of a row read. Columns in
// [runFrom, runTo) read the consecutive pixels runFirst + 2 (x - runFrom) + k
// with runTaps (0 <= runFrom <= runTo <= width); the others read index[]
// with taps[]. All taps are `whole` or none.
struct Columns {
  std::vector<int32_t> index;  // four per output column: source pixel in the row
  std::vector<Taps> taps;      // one per column outside the run: those before it, then those after
  int runFrom = 0;
  int runTo = 0;
  int runFirst = 0;
  Taps runTaps;
};

// One source row into width x channels intermediates. `row` is the row's
// first pixel; `rowPixels` pixels may be read from it. The bytes `ahead` of
// what it reads (the next row) are prefetched. `scratch` is the caller's,
// reused from row to row.
template <typename T>
void FilterRow(const T* row, int pixelStride, int channels, int rowPixels, ptrdiff_t ahead, const Columns& columns,
               int width, int16_t* out, std::vector<int32_t>& scratch, bool wide);

// Lets the AVX-512 kernels run where the processor has them (true) or keeps
// wide passes on AVX2; both give the same samples. Returns the previous
// setting. For tests and benchmarks: not to be called while a pass runs.
bool SetAvx512Kernels(bool enabled);

// Four intermediate rows into `count` samples; `whole` tells how the rows
// were filtered.
template <typename T>
void CombineRows(const int16_t* const* rows, const Taps& taps, size_t count, T* out, bool whole, bool wide);

// Two neighbouring output rows from six intermediate rows: rows 0-3 with
// `first` into outFirst, rows 2-5 with `second` into outSecond; the samples
// of two CombineRows calls.
template <typename T>
void CombineTwoRows(const int16_t* const* rows, const Taps& first, const Taps& second, size_t count, T* outFirst,
                    T* outSecond, bool whole, bool wide);

// 16-bit rows in pairs: word 2i of a pair row is sample i of the first row's
// intermediates, word 2i + 1 that of the second, so the vertical pass finds
// the two taps of a pair side by side. Same samples as the single rows.
// Whether the paired road serves these columns (RGB runs on AVX2).
bool PairedRowsFit(int channels, int pixelStride, const Columns& columns, bool wide);

// Two source rows into one pair row of width x channels pairs, with room for
// 16 more words after it (the kernel's last store reaches past its columns).
void FilterRowPair(const unsigned short* first, const unsigned short* second, int pixelStride, int channels,
                   int rowPixels, ptrdiff_t ahead, const Columns& columns, int width, int16_t* out, bool wide);

// The samples of CombineRows from the pair rows of taps 0, 1 and 2, 3.
void CombineRowPair(const int16_t* pairs01, const int16_t* pairs23, const Taps& taps, size_t count,
                    unsigned short* out, bool wide);

}  // namespace fixed_halving
