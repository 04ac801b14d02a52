// Masked blending and compositing: how a stroke renderer combines the layer
// of one painted mask area (or the background) with its tile.
//
// Shared conventions:
// - 8-bit components run 0..255, 16-bit ones 0..32768 (32768 is 1.0).
// - A mask value is a coverage fraction, v / 255 or v x 2^-15; a position
//   outside the mask's rectangle counts as 0.
// - Fractions and products are floats and results are truncated toward zero.
//   A NaN that reaches a component stores 0 and an out-of-range result clamps
//   to the component range, so hostile factors and weights end in valid pixels.
// - An area that is "as given" is not clipped: it must lie inside every image
//   the operation addresses. An empty area does nothing and polls nothing.
// - Operations with an AbortTester poll it at the first pixel of every row
//   and report the visited fraction of their area to the sink after each row;
//   either may be null.
// - Nothing allocates, and nothing reads or changes straightAlpha: the
//   compositing and multiplying steps expect premultiplied images.
// Built for unsigned char and unsigned short; single-threaded.
#pragma once

#include "image/image.h"

// d = trunc(d + (s - d) x m) on every component of the source, alpha
// included, with m the mask value. Area as given.
template <typename T>
void BlendThroughMask(const Rect& area, Image<T>& dst, const Image<T>& src, const SingleChannelImage<T>& mask);

// Premultiplied over: d = s + d - (d x sa) div full on every component,
// alpha included. Area as given; both images need alpha.
template <typename T>
void CompositeOverInRect(const Rect& area, const Image<T>& src, Image<T>& dst);

// The smallest rectangle holding every non-zero mask value; (0, 0, 0, 0)
// when there is none.
template <typename T>
Rect MaskBoundingBox(const SingleChannelImage<T>& mask);

// Every component of the 16-bit layer c = trunc(c x m x factor), m the
// value of the mask (of type T). Area as given.
template <typename T>
void MultiplyLayerByMask(Image<unsigned short>& layer, const SingleChannelImage<T>& mask, const Rect& area,
                         float factor, AbortTester* abort, ProgressUpdateSink* sink);

// Every component c = trunc(c x m) over the area clipped to the image.
template <typename T>
void MultiplyByMask(Image<T>& image, const SingleChannelImage<T>& mask, const Rect& area, AbortTester* abort,
                    ProgressUpdateSink* sink);

// Clears the alpha (only) of every pixel whose field value, read mirrored at
// the field's edges, lies outside [low, high] (fractions; the bounds are kept).
// An empty field reads as 0.
template <typename T>
void ClearOutsideBand(Image<T>& image, const SingleChannelImage<unsigned short>& field, float low, float high,
                      AbortTester* abort, ProgressUpdateSink* sink);

// Grey from the three colour components of an RGB source as stored, with the
// weights divided by their sum (all 0.33333334 when the sum is exactly 0), or
// the Rec. 709 luma weights 0.2126, 0.7152, 0.0722 when automatic. Alpha is
// copied. Over src's rectangle intersected with grey's, which must be {Gray,
// 1 colour, alpha as src, straight, alpha last}. Progress goes into 0.2..0.4
// of the sink.
template <typename T>
void ConvertToGray(const Image<T>& src, Image<T>& grey, float redWeight, float greenWeight, float blueWeight,
                   bool automatic, AbortTester* abort, ProgressUpdateSink* sink);
