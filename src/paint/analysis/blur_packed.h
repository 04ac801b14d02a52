// The multirate blur of an image of packed pixels (pixelStride == channels)
// with both axes decimated, all channels side by side. The rows' decimation
// feeds the columns' through a ring of rows and the residual row filter runs
// on each reduced row as it is made; on the way back each output row is
// interpolated down its column and at once along itself. Only the reduced
// image is ever whole. Every value is the one-channel passes' own: the same
// sums in the same order and the same rounding, so the bits equal BlurPlan's
// Apply on each channel.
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
