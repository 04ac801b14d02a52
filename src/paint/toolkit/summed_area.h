// Summed-area tables of the stroke planners (detail counts, box means): each
// row's running sums are made first, by whoever builds the table, then the
// columns are summed down here. Integer sums, so the bands on the pool give
// the table one walk would.
#pragma once

#include <cstdint>

// The fewest samples worth a band of a table pass.
inline constexpr int64_t kSummedAreaPixelsPerBand = int64_t(1) << 15;

// Every column of a table of `height` rows of `width` samples (row after row,
// no gaps) becomes its running sum down the rows, in bands of columns on the
// pool. Unsigned sums wrap as one walk's would. T: int32_t, uint32_t.
template <typename T>
void SumColumnsDown(T* table, int64_t width, int64_t height);
