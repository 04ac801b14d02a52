/*
 * Cuts out the part of the source that one tile's blur can read and blurs it by a route chosen
 * from the pixel format. Without straight alpha, the blur reads the source and writes the result
 * directly. With it, the region is copied first, then converted, blurred in place and converted
 * back.
 */
#include "media/common/blurred_source.h"

#include <cstdint>

#include "media/common/medium_tile_task.h"
#include "paint/analysis/blur.h"
#include "paint/analysis/blur_plan.h"
#include "paint/toolkit/pixel_values.h"

template <typename T>
Image<T> BlurredSource(const Image<T>& source, const Rect& tileRect, float sigma, AbortTester* abort,
                       ProgressUpdateSink* progress) {
  const Rect region = tileRect.Inflated(BlurSupportRadius(sigma)).Intersected(source.GetRect());
  RequireWorkingMemory(region, int64_t(source.format.totalChannels) * int64_t(sizeof(T)));
  Image<T> blurred(source.format, region);
  const bool premultiplied = blurred.format.hasAlpha && blurred.format.straightAlpha != 0;
  // A tile farther from the source than the blur reaches gives an empty image here, before either
  // route runs.
  if (region.IsEmpty()) return blurred;
  if (!premultiplied) {
    BlurImageFrom<T>(source, blurred, tileRect.Intersected(region), sigma, sigma, 1, abort, progress, 0.0, 1.0);
    return blurred;
  }
  blurred.CopyFrom(source, region);
  PremultiplyImage(blurred);
  BlurImage<T>(blurred, tileRect.Intersected(region), sigma, sigma, 1, abort, progress, 0.0, 1.0);
  UnpremultiplyImage(blurred);
  return blurred;
}

template Image<unsigned char> BlurredSource(const Image<unsigned char>&, const Rect&, float, AbortTester*,
                                            ProgressUpdateSink*);
template Image<unsigned short> BlurredSource(const Image<unsigned short>&, const Rect&, float, AbortTester*,
                                             ProgressUpdateSink*);
