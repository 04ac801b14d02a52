// Image filters run inside long set-up and tile tasks, with progress into the
// caller's [from, to] and cancellation through an abort tester.
//
// The resizer works on 8-bit images whose source and destination share one
// PixelFormat, mapping the source's whole rectangle onto the destination's with
// corner alignment: per axis s = (sw - 1) / (dw - 1), or 0.5 for a one-pixel
// destination, and destination x lands on source (x - dl) * s + sl. It is
// independent of Image<T>::Resample. Its filtering passes poll the tester
// before each line and leave by RenderAbortException with the lines done so
// far written; the same-size copy never polls. A null tester or sink is
// allowed. Running out of memory leaves as std::bad_alloc.
//
// The edge smoothing is SingleChannelImage<T>::SmoothAlongEdges (image.h),
// defined here for unsigned char and unsigned short: each pixel becomes the
// mean of itself and the two samples one pixel away along the edge, where the
// gradient length over its largest possible value reaches the threshold. All
// reads see the field as it was before the pass, so a pixel depends only on
// its neighbours within two pixels. It throws RenderAbortException when the
// tester asks to abort.
#pragma once

#include "image/image.h"
#include "image/render_exception.h"

// Copy, Gaussian-windowed shrink or bilinear growth along each axis as the
// sizes require; a two-axis change runs two passes through an intermediate
// image, each over half the progress range.
void ScaleImageWithProgress(const Image<unsigned char>& source, Image<unsigned char>& destination,
                            AbortTester* abort, ProgressUpdateSink* sink, double from, double to);

// One axis; the heights (widths) must be equal.
void ScaleHorizontal(const Image<unsigned char>& source, Image<unsigned char>& destination, AbortTester* abort,
                     ProgressUpdateSink* sink, double from, double to);
void ScaleVertical(const Image<unsigned char>& source, Image<unsigned char>& destination, AbortTester* abort,
                   ProgressUpdateSink* sink, double from, double to);

// Bilinear, for a destination at least as large as the source both ways. With
// alpha, taps weigh by their alpha and taps outside the source are transparent.
void GrowBilinear(const Image<unsigned char>& source, Image<unsigned char>& destination, AbortTester* abort,
                  ProgressUpdateSink* sink, double from, double to);

// Gaussian-windowed average along one axis (sigma a quarter of the scale), for
// a destination shorter along that axis and equal across it. Progress stops one
// line short of `to`.
void ShrinkPass(const Image<unsigned char>& source, Image<unsigned char>& destination, bool horizontal,
                AbortTester* abort, ProgressUpdateSink* sink, double from, double to);
