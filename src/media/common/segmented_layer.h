// The colour layer of the segmenting media (comics and stylize in colour):
// the source blurred and posterised by the set-up's segmenter, worked out
// only as far past the layer as it reads.
#pragma once

#include <algorithm>
#include <optional>

#include "image/image.h"
#include "image/progress.h"
#include "media/common/stroke_margin.h"
#include "paint/analysis/blur.h"
#include "paint/analysis/blur_plan.h"
#include "paint/toolkit/feature_fields.h"
#include "paint/toolkit/pixel_values.h"
#include "params/process_task.h"

// How far past the part of the layer that must come out right the colours
// are read: the segmenter's one-pixel clean-up and its two lightness
// smoothings settle within three smoothings, the blur reads its own reach
// past them.
inline int SegmentedLayerReach(float sigma) { return 3 * int(kSmoothingSettle) + BlurSupportRadius(sigma); }

// The layer's colours come out right over needed (by default all of it).
// A layer that holds everything they are worked out from is worked in
// place; otherwise the colours are worked out beside it, no further than
// they are read.
template <typename T, typename Segmenter>
void SegmentIntoLayer(Image<T>& layer, const Image<T>& source, const Segmenter& segmenter, float sigma,
                      const Rect& workRect, AbortTester* abort, ProgressUpdateSink* progress,
                      const Rect* needed = nullptr) {
  const Rect segmented = GrownWithin(needed ? *needed : layer.GetRect(), 3 * int(kSmoothingSettle), workRect);
  const Rect blurred = GrownWithin(segmented, BlurSupportRadius(sigma), workRect);
  const bool inPlace = layer.GetRect().Intersected(blurred) == blurred;
  std::optional<Image<T>> beside;
  if (!inPlace) beside.emplace(layer.format, blurred);
  Image<T>& colors = inPlace ? layer : *beside;
  CopyImage<T>(source, colors);
  PremultiplyImage(colors);
  BlurImage<T>(colors, segmented, sigma, sigma, 1, abort, progress, 0.0, 0.2);
  Image<T> segment(colors.format, colors.buffer.View(segmented));
  UnpremultiplyImage(segment);
  ProgressRange segmenting(progress, 0.2, 1.0);
  ThrowForResult(segmenter.Segment(segment, abort, &segmenting));
  layer.format = segment.format;
  if (!inPlace) layer.CopyFrom(segment, layer.GetRect());
}
