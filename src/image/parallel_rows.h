// Bands of rows on the global pool, for whole-image passes whose rows do not
// depend on each other: the render's block copies and the set-up's field
// passes. The set-up runs as a single task while the pool's other threads
// wait for the tiles, so its passes take them here rather than threads of
// their own. The caller runs bands itself, helped by the pool's threads
// that are free; it never waits for a thread to come free, so pool threads
// may call in, all at once.
#pragma once

#include <cstdint>
#include <functional>

#include "image/rect.h"

// The fewest pixels worth a band of a plain copy.
constexpr int64_t kCopyPixelsPerBand = int64_t(1) << 18;

// Calls work once per band of area (disjoint, covering, in rows of the whole
// width) and waits; at most four bands per ideal thread, and none smaller
// than minimumPixels unless the area is. The first exception a band throws is
// thrown again here once every band has ended.
void ForEachRowBand(const Rect& area, const std::function<void(const Rect& band)>& work,
                    int64_t minimumPixels = kCopyPixelsPerBand);

// The most threads a band pass may run on: the pool's limit, at least one.
// For passes whose bands cost extra work where they meet, which make no
// more of them than can run at once.
int RowBandThreads();

// The same over the indices 0..count-1 of a list (count within int): work
// gets each band's [begin, end).
void ForEachIndexBand(int count, const std::function<void(int begin, int end)>& work, int64_t minimumItems);
