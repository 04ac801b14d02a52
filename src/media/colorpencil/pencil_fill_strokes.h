// The colour pencil's fill strokes: straight hatches over the whole
// picture, seeded evenly (Poisson disc) over the working rectangle grown by
// a brush, visited in a shuffled order. A stroke runs across the chosen
// stroke direction, bent to follow the lines of equal brightness near
// edges; bright areas get fewer strokes, and some strokes take a banded,
// posterised colour.
//
// Everything is in working pixels with 8-bit colours in both depths; the
// feature images are only read. Reproducible from the seed; single-threaded.
#pragma once

#include <vector>

#include "image/image.h"
#include "image/progress.h"
#include "paint/toolkit/brush_dab.h"
#include "render/pipeline/render_context.h"

// Strokes longer than a length factor of 2 are seeded further apart, so
// that they cover as much paper as the short ones, and end where the colour
// departs from their own, though never shorter than at factor 2.
//
// Replaces out with the strokes of one layer. size: the stroke size in
// working pixels; colour: the smoothed working image with straight alpha;
// strength (0..1) and luminance (Q15) over the same rectangle. coverage,
// curvature and colorVariation are fractions, direction is in degrees.
// Seeds report into the first half of progress, the strokes into the
// second; the context's abort tester is polled every tenth of the seeds.
// A rectangle without interior leaves out untouched. RenderAbortException
// leaves the strokes made so far.
template <typename T>
void GeneratePencilFillStrokes(std::vector<BrushDab>& out, float size, const RenderContext<T>& context,
                               const Image<unsigned char>& colour, const SingleChannelImage<float>& strength,
                               const SingleChannelImage<unsigned short>& luminance, float smallestWidth,
                               double lengthFactor, float coverage, float curvature, int direction,
                               float colorVariation, int seed, ProgressUpdateSink& progress);

// Bands an RGB colour in HSV: 30 hue steps, 8 (variation 0) to 15
// (variation 1) saturation steps, 20 value steps. A premultiplied colour is
// banded straight and premultiplied again. Colours with fewer than three
// colour channels are left alone.
void PosterizeDabColor(Pixel<unsigned char>& colour, float colorVariation);

// The share of seeds the posterisation skips: (1 - c) / (1 + 8 c) in 0..1.
float PosterizeThreshold(float colorVariation);

extern template void GeneratePencilFillStrokes<unsigned char>(std::vector<BrushDab>&, float,
                                                              const RenderContext<unsigned char>&,
                                                              const Image<unsigned char>&,
                                                              const SingleChannelImage<float>&,
                                                              const SingleChannelImage<unsigned short>&, float, double,
                                                              float, float, int, float, int, ProgressUpdateSink&);
extern template void GeneratePencilFillStrokes<unsigned short>(std::vector<BrushDab>&, float,
                                                               const RenderContext<unsigned short>&,
                                                               const Image<unsigned char>&,
                                                               const SingleChannelImage<float>&,
                                                               const SingleChannelImage<unsigned short>&, float, double,
                                                               float, float, int, float, int, ProgressUpdateSink&);
