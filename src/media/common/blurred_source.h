// The source picture around one tile, blurred as the brush media's
// photorealism blend needs it: premultiplied while blurred, so transparent
// pixels do not bleed their colour, and handed back straight. Only the tile
// grown by the blur's reach is copied.
#pragma once

#include "image/image.h"
#include "image/progress.h"

// Leaves by RenderAbortException, RenderException (too large for memory) or
// std::bad_alloc.
template <typename T>
Image<T> BlurredSource(const Image<T>& source, const Rect& tileRect, float sigma, AbortTester* abort,
                       ProgressUpdateSink* progress);

extern template Image<unsigned char> BlurredSource(const Image<unsigned char>&, const Rect&, float, AbortTester*,
                                                   ProgressUpdateSink*);
extern template Image<unsigned short> BlurredSource(const Image<unsigned short>&, const Rect&, float, AbortTester*,
                                                    ProgressUpdateSink*);
