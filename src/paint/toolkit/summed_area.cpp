/*
 * Adds each row of a table to the one below it, with the columns split into bands that run on the
 * pool.
 */
#include "paint/toolkit/summed_area.h"

#include <algorithm>

#include "image/parallel_rows.h"

template <typename T>
void SumColumnsDown(T* table, int64_t width, int64_t height) {
  if (width <= 0 || height <= 1) return;
  // Whole rows of a band's columns in turn keep the reads in order.
  const int64_t columnsPerBand = std::max<int64_t>(1, kSummedAreaPixelsPerBand / height);
  // At height 1000 a band is 32 columns. Rows depend on the row above, but bands never share a
  // column, so they need no locking.
  ForEachIndexBand(int(width), [&](int begin, int end) {
    for (int64_t y = 1; y < height; ++y) {
      const T* above = table + (y - 1) * width;
      T* row = table + y * width;
      for (int x = begin; x < end; ++x) row[x] += above[x];
    }
  }, columnsPerBand);
}

// The body is visible only here, so another sample type needs its own line.
template void SumColumnsDown<int32_t>(int32_t*, int64_t, int64_t);
template void SumColumnsDown<uint32_t>(uint32_t*, int64_t, int64_t);
