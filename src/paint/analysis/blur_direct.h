// The undecimated blur (no axis decimated: both sigmas below 2.7324, below
// 5.4647 for integer samples) as one fused sweep. Each row is filtered along
// X into a ring of rows that the Y filter reads as soon as it holds the rows
// it needs, so the image is read and written once and the ring stays in cache. The sums are FilterRows' and
// FilterColumns' own, term by term in the same order, and integer samples are
// stored as floor(v + 0.5) like the engine's undecimated store: the bits equal
// the passes run one after the other. 8-bit images take the integer sweep of
// blur_fixed_point.h instead.
#pragma once

#include "image/image.h"
#include "image/progress.h"
#include "image/render_exception.h"
#include "paint/analysis/blur_plan.h"

// Blurs all of image in place with the full-rate kernels kernelX and kernelY.
// A pixel is `channels` consecutive samples, each blurred on its own; with
// more than one channel the pixels must be packed (pixelStride == channels),
// with one any pixel stride serves. Edge mode 1 extends rows and columns with
// their edge pixel, any other mode with 0. abort is polled every few rows;
// progress goes over 0..1. T: float, unsigned short, unsigned char.
template <typename T>
void BlurUndecimated(SingleChannelImage<T>& image, int channels, const BlurKernel& kernelX,
                     const BlurKernel& kernelY, int edgeMode, AbortTester* abort,
                     ProgressUpdateSink* progress);
