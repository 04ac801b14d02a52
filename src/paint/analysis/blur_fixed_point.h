// The undecimated blur of 8-bit samples in integer fixed point. The kernels'
// taps become integers that sum to exactly 2^14; each row is filtered along X
// into a ring of 16-bit rows with 6 fractional bits, which the Y filter reads
// and rounds half up to 8 bits. Mirrored taps are added before they are
// weighed. Every sum is exact integer arithmetic, so the vector and scalar
// loops give the same bytes; against the float sweep a sample is off by at
// most one level.
#pragma once

#include <cstdint>
#include <vector>

#include "image/image.h"
#include "image/progress.h"
#include "image/render_exception.h"
#include "paint/analysis/blur_plan.h"

// Weights of the centre tap and one side, outwards: centre + 2 * sides equals
// 2^14 exactly, each weight the nearest to its tap that allows it (largest
// remainders take what the floors leave).
std::vector<int32_t> FixedPointTaps(const BlurKernel& kernel);

// BlurUndecimated for 8-bit images: same arguments and edges, the whole image
// rewritten.
void BlurUndecimatedFixedPoint(SingleChannelImage<unsigned char>& image, int channels,
                               const BlurKernel& kernelX, const BlurKernel& kernelY,
                               int edgeMode, AbortTester* abort, ProgressUpdateSink* progress);

// The same from source into image: image's rectangle, which source must
// cover with the same channels per pixel, gets what the in-place blur of
// source cut to that rectangle gives. source may be image itself.
void BlurUndecimatedFixedPoint(const SingleChannelImage<unsigned char>& source,
                               SingleChannelImage<unsigned char>& image, int channels,
                               const BlurKernel& kernelX, const BlurKernel& kernelY,
                               int edgeMode, AbortTester* abort, ProgressUpdateSink* progress);
