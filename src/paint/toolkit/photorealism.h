// Photorealism blends and paper grain: after a stroke renderer has painted a
// layer, these pull it back toward the photograph by the medium's
// photorealism amount and lay the paper's grain over it.
//
// Shared conventions (as in masked_blending.h):
// - 8-bit components run 0..255, 16-bit ones 0..32768; the luminance and grey
//   fields are Q15 (0..32768) in both pipelines.
// - Results are truncated toward zero; a NaN that reaches a component stores 0
//   and an out-of-range result clamps to the component range, so hostile
//   amounts end in valid pixels.
// - Sources and fields are read at the pixel's position mirrored
//   (Rect::ReflectPoint) or clamped (Rect::ClampPoint) into their rectangle;
//   an empty source or field reads as 0.
// - Every operation polls the abort tester at the first pixel of every row and
//   reports the visited fraction to the sink after each row; a null tester
//   never aborts and a null sink reports nothing. Layers need an alpha
//   component. Nothing allocates.
// Built for unsigned char and unsigned short; single-threaded.
#pragma once

#include "image/image.h"

// Moves the colours of the premultiplied image toward the source colour
// premultiplied by the image's own alpha, by the amount shaped through a bias
// curve (bias 0.5 leaves it unshaped). Alpha is kept. The area is not clipped.
template <typename T>
void BlendTowardSource(Image<T>& image, const Image<T>& source, const Rect& area, float amount,
                       AbortTester* abort, ProgressUpdateSink* sink, double bias);

// Sets the coverage of the premultiplied pencil layer from the darkness of
// the grey source's luminance (and the grey's alpha). The layer leaves with
// straight colours and straightAlpha 1.
template <typename T>
void ApplySketchPhotorealism(Image<T>& layer, const SingleChannelImage<unsigned short>& luminance,
                             const Image<T>& grey, AbortTester* abort, ProgressUpdateSink* sink, double amount);

// Pulls each colour of the premultiplied colour-pencil layer toward the
// source colour through soft-light and screen terms; the source's alpha
// scales coverage. The layer leaves with straight colours and straightAlpha 1.
template <typename T>
void ApplyPencilPhotorealism(Image<T>& layer, const Image<T>& source, AbortTester* abort,
                             ProgressUpdateSink* sink, double amount);

// Darkens coverage where the paper (covering the image's rectangle) is dark,
// with a random strength in [0.5, 1) per pixel, drawn from the pixel's place
// and the seed alone, so every tiling gives the same grain. A straight image
// has only its alpha scaled, a premultiplied one every component. Amount 0
// returns at once.
template <typename T>
void ApplyPaperGrain(Image<T>& image, const SingleChannelImage<T>& paper, float amount, int seed,
                     AbortTester* abort, ProgressUpdateSink* sink);

// Central-difference gradient magnitude of the grey field, times the weight's
// alpha where it has one, clamped to 0..1 into out (over out's rectangle).
// Returns the largest unclamped magnitude, or 0 below 1e-7. With normalise,
// values at or below threshold become 0 and the others value / largest.
// Progress: 0..0.5 for the first pass, 0.5..1 for the second.
float ComputeMaskedGradientMagnitude(const SingleChannelImage<unsigned short>& grey,
                                     SingleChannelImage<float>& out, const Image<unsigned short>& weight,
                                     AbortTester* abort, ProgressUpdateSink* sink, float threshold,
                                     bool normalise);
