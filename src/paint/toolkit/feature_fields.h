// Feature fields: the per-pixel edge strength, gradient magnitude, stroke
// direction and grey level the media place and orient their strokes from,
// plus the copy and tone curve the same callers use.
//
// Conventions of the field operations:
// - The output field is walked over its own rectangle, row by row; each
//   position, and each of its four neighbours, is reflected into the source's
//   rectangle (Rect::ReflectPoint) before the source is read.
// - Differences are central and not halved: value(x + 1) - value(x - 1), and
//   the lower neighbour minus the upper one.
// - 8-bit colour components count as c / 255 in single precision; the colour
//   components are the first three colour channels, wherever alpha sits.
// - When the colour image has alpha, a strength is weighted by alpha / 255 of
//   the pixel at the reflected position.
// - Float fields are SingleChannelImage<float>; grey fields are
//   SingleChannelImage<unsigned short> with 32768 = 1.0. NaN never reaches a
//   field or an integer sample.
// - An empty field, or an empty source, is not walked.
// - Abort is polled at the start of every row and progress reported once per
//   row. Either pointer may be null. The caller allocates every field.
// - Large fields are walked in bands of rows on the global pool
//   (image/parallel_rows.h), each row as the single walk does it, so the
//   fields come out the same; a pass that writes at reflected positions is
//   cut only when its area lies inside the source. The sink is called by one
//   band at a time; an abort leaves once every band has ended.
// The source images are only read.
#pragma once

#include "image/image.h"
#include "image/progress.h"
#include "image/render_exception.h"

// The smoothed colour structure tensor. Its components go to directionX
// (Gxx), strength (Gxy) and directionY (Gyy), are each blurred with sigma when
// sigma >= 0.01, then replaced by strength = min(1, sqrt(largest eigenvalue))
// and that eigenvector (-Gxy, Gxx - lambda), which points across edges. Give
// all three fields the image's rectangle: a strength field reaching beyond it
// would re-read direction values already replaced. Progress: [0, 0.5] and
// [0.5, 1] for the passes; the blurs run side by side on the pool and the
// first (of directionX) reports into [0, 1]. std::bad_alloc when
// a blur plan runs out of memory.
void ComputeStrokeOrientation(const Image<unsigned char>& image, SingleChannelImage<float>& strength,
                              SingleChannelImage<float>& directionX, SingleChannelImage<float>& directionY,
                              float sigma, AbortTester* abort, ProgressUpdateSink* progress);

// The same tensor per pixel, unsmoothed: strength in [0, 1] and the
// eigenvector in the direction fields (which must cover the image's
// rectangle). With normalise, strengths above 0.01 are divided by the largest
// and the others become 0. Returns the largest strength, or 0 (fields then
// left unnormalised) when it is below 1e-7.
float ComputeColorEdgeStrength(const Image<unsigned char>& image, SingleChannelImage<float>& strength,
                               SingleChannelImage<float>& directionX, SingleChannelImage<float>& directionY,
                               bool normalise, AbortTester* abort, ProgressUpdateSink* progress);

// Length of the grey field's central differences (values x 2^-15), weighted
// by alphaSource's alpha when it has one, stored clamped to [0, 1]. With
// normalise, values above threshold are divided by the largest and the others
// become 0. Returns the largest unclamped magnitude, or 0 when it is below
// 1e-7.
float ComputeGradientMagnitude(const SingleChannelImage<unsigned short>& grey,
                               SingleChannelImage<float>& magnitude, const Image<unsigned char>& alphaSource,
                               AbortTester* abort, ProgressUpdateSink* progress, float threshold, bool normalise);

// The grey level (32768 = 1.0) of every pixel of grey's rectangle, which must
// lie inside the image's, by the image's colour model. Premultiplied colours
// are unpremultiplied per pixel on the way: the image is never written, so
// any number of threads may read one image at once. T: unsigned char,
// unsigned short.
template <typename T>
void ComputeLuminance(const Image<T>& image, SingleChannelImage<unsigned short>& grey, AbortTester* abort);

// Every destination pixel takes the source pixel at its position reflected
// into the source's rectangle: colour components, and alpha when both carry
// it; a destination alpha without a source alpha becomes opaque.
template <typename T>
void CopyImage(const Image<T>& source, Image<T>& destination);

// Brightness and contrast tone curves in place (amounts normally -1..1). A
// channel of an interleaved grey image can be curved through a
// SingleChannelImage over a view of its buffer.
template <typename T>
void ApplyContrastCurve(SingleChannelImage<T>& image, double contrast, double brightness);
