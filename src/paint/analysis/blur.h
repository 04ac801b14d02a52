// The blur entry points of the media, over the multirate engine (blur_plan.h).
//
// Shared rules: samples are blurred on their own scale (8-bit 0..255, 16-bit
// 0..32768, float as is); sigmas are in pixels along rows (X) and columns (Y);
// NaN counts as 0 and sigmas beyond 2^20 as 2^20. Edge mode 1 extends each row
// and column with its edge sample, any other value with 0. bounds is the
// region to deliver: exactly it when the horizontal axis is decimated
// (sigmaX >= 2.7324, for 8- and 16-bit samples >= 5.4647), its rows across
// the full width when only the vertical one is, and the whole image otherwise. Each call builds its own plan, never
// keeps state, and may run in parallel with others on different images.
// Cancellation leaves by RenderAbortException, out of memory by
// std::bad_alloc; progress goes into [from, to] of the sink (which may be
// null).
#pragma once

#include "image/image.h"
#include "image/progress.h"
#include "image/rect.h"
#include "image/render_exception.h"

// Every channel, alpha included; nothing when both sigmas are below 0.01.
// Each channel reports from..to again, or all of them once together when no
// axis is decimated. T: unsigned char, unsigned short.
template <typename T>
void BlurImage(Image<T>& image, const Rect& bounds, float sigmaX, float sigmaY, int edgeMode,
               AbortTester* abort, ProgressUpdateSink* progress, double from, double to);

// What copying source over target's rectangle and then BlurImage(target,
// ...) give, for any formats. An 8-bit blur that decimates no axis reads the
// source straight instead of copying it first. T: unsigned char, unsigned
// short.
template <typename T>
void BlurImageFrom(const Image<T>& source, Image<T>& target, const Rect& bounds, float sigmaX,
                   float sigmaY, int edgeMode, AbortTester* abort, ProgressUpdateSink* progress,
                   double from, double to);

// A 16-bit one-channel image, blurred with the engine's own 16-bit rounding.
template <typename T>
void BlurChannel(SingleChannelImage<T>& image, const Rect& bounds, float sigmaX, float sigmaY,
                 int edgeMode, AbortTester* abort, ProgressUpdateSink* progress, double from,
                 double to);

// Copies the overlap of source into target, then blurs all of target (edge
// mode 1) when sigma >= 0.01, reporting over 0..1.
void BlurChannelCopy(double sigma, const SingleChannelImage<float>& source,
                     SingleChannelImage<float>& target, AbortTester* abort,
                     ProgressUpdateSink* progress);

// The comics line mask of a 16-bit grey field: `value` where the field is
// darker than its blur by more than (1 - threshold) of full scale, the
// complement elsewhere, then smoothed along the mask's edges. target is
// overwritten over its rectangle, which source must cover. The blur reads the
// field over blurArea (target's rectangle when null), which holds the target
// and lies inside source: a target cut from a larger one gets the larger
// one's blur where blurArea holds it grown by BlurSupportRadius(sigma). T:
// unsigned char, unsigned short.
template <typename T>
void ExtractLineMask(SingleChannelImage<T>& target, const SingleChannelImage<unsigned short>& source,
                     double sigma, double threshold, T value, AbortTester* abort,
                     ProgressUpdateSink* progress, const Rect* blurArea = nullptr);
