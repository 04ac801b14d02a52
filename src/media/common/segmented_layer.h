// The colour layer of the segmenting media (comics and stylize in colour):
// the source blurred and posterised by the set-up's segmenter, worked out
// only as far past the layer as it reads.
#pragma once

#include <algorithm>

#include "image/image.h"
#include "image/progress.h"
#include "media/common/stroke_margin.h"
#include "paint/analysis/blur.h"
#include "paint/analysis/blur_plan.h"
#include "paint/toolkit/feature_fields.h"
#include "paint/toolkit/pixel_values.h"
#include "params/process_task.h"

template <typename T, typename Segmenter>
void SegmentIntoLayer(Image<T>& layer, const Image<T>& source, const Segmenter& segmenter, float sigma,
                      const Rect& workRect, AbortTester* abort, ProgressUpdateSink* progress) {
  // The segmenter's one-pixel clean-up and its two lightness smoothings
  // settle within three smoothings of the layer, the blur reads its own
  // reach past them; the colours are worked out that far, no further.
  const Rect segmented = GrownWithin(layer.GetRect(), 3 * int(kSmoothingSettle), workRect);
  const Rect blurred = GrownWithin(segmented, BlurSupportRadius(sigma), workRect);
  Image<T> colors(layer.format, blurred);
  CopyImage<T>(source, colors);
  PremultiplyImage(colors);
  BlurImage<T>(colors, segmented, sigma, sigma, 1, abort, progress, 0.0, 0.2);
  Image<T> segment(colors.format, colors.buffer.View(segmented));
  UnpremultiplyImage(segment);
  ProgressRange segmenting(progress, 0.2, 1.0);
  ThrowForResult(segmenter.Segment(segment, abort, &segmenting));
  layer.format = segment.format;
  layer.CopyFrom(segment, layer.GetRect());
}
