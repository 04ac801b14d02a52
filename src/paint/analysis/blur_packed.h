// The multirate blur of an image of packed pixels (pixelStride == channels)
// with both axes decimated, all channels side by side, streamed down the
// image: each output row pulls the reduced rows it needs through rings of
// rows (decimated along the row, then down the columns and filtered; then
// filtered down the columns) and is interpolated down its column and at once
// along itself. No intermediate image is ever whole. Every value is the
// one-channel passes' own: the same sums in the same order and the same
// rounding, so the bits equal BlurPlan's Apply on each channel.
#pragma once

#include "image/image.h"
#include "image/progress.h"
#include "image/render_exception.h"
#include "paint/analysis/blur_plan.h"

// Whether BlurPackedDecimated serves this plan on an image of `rect` with
// `channels` samples a pixel.
bool PackedDecimationServes(const BlurPlan& plan, const Rect& rect, int channels);

// Blurs `image` (whose pixels hold `channels` packed samples) by the plan
// where PackedDecimationServes: the pixels of the plan's bounds are
// rewritten. abort is polled every few rows; progress goes over 0..1.
// T: unsigned char, unsigned short.
template <typename T>
void BlurPackedDecimated(SingleChannelImage<T>& image, int channels, const BlurPlan& plan,
                         BlurRounding rounding, AbortTester* abort,
                         ProgressUpdateSink* progress);
