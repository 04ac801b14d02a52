// Tiled parallel resize: one band of the destination per worker, each
// resampled on Qt's global thread pool with the full job mapping, so the tiles
// join without seams and equal one Image<T>::Resample of the whole buffer.
//
// Views made here borrow the callers' pixel blocks; both buffers must stay
// alive and untouched by others until the call returns.
#pragma once

#include <memory>
#include <vector>

#include "image/image.h"
#include "image/image_buffer.h"
#include "image/kw_result.h"
#include "image/pixel_format.h"
#include "image/rect.h"
#include "image/resample.h"

namespace ImageResize {

template <typename T>
using ScaleTileList = std::vector<std::shared_ptr<ScaleTileData<T>>>;

// Resizes sourceRect of `source` onto destRect, writing all of `destination`
// (pixels outside destRect by extending the same mapping). bytesPerSample is 1
// or 2 for both buffers; any other value gives -1 and writes nothing. Blocks
// until every tile is done; result folds the tiles' results with ReduceResult.
// Allocation failures before the job starts leave as std::bad_alloc.
void ScaleBuffer(KWResult& result, KWImageBuffer& destination, const KWImageBuffer& source,
                 int bytesPerSample, const PixelFormat& format, const Rect& sourceRect,
                 const Rect& destRect, int filter, int pieces);

// Cuts the destination view's whole rectangle into at most `pieces` bands of
// whole rows, of heights differing by at most one, and makes one tile record
// per band, top to bottom. The list is cleared first; a destination fewer rows
// high than `pieces` gives one tile per row.
template <typename T>
void MakeScaleTiles(ScaleTileList<T>& tiles, const std::shared_ptr<Image<T>>& destination,
                    const std::shared_ptr<Image<T>>& source, const Rect& sourceRect, const Rect& destRect,
                    int filter, int pieces);

}  // namespace ImageResize
