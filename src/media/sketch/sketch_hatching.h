// The pencil sketch's tone marks, placed once per parameter change at
// working resolution: hatching strokes (short curved strokes across a
// direction, or along the contours where the gradient is strong), a second
// cross-hatching layer in the darker areas, and straight shading dabs kept
// with a probability that grows with darkness. All three thin out to none
// over 0.1 of luminance below their tone limit, and the hatching fades in
// from half its gradient limit, so no limit draws a contour of its own.
//
// Every generator owns a RandomGenerator seeded with its seed argument and
// draws in a fixed order, so equal inputs give equal lists in equal order.
// Coordinates and widths are working-rectangle pixels; the images cover the
// working rectangle R and are only read. Abort is polled every 100 seeds
// (hatching) or every tenth of the seeds (dabs); an abort leaves a list
// partly filled.
#pragma once

#include <vector>

#include "image/image.h"
#include "image/progress.h"
#include "image/random_generator.h"
#include "image/render_exception.h"
#include "paint/toolkit/bezier_stroke.h"
#include "paint/toolkit/brush_dab.h"

// The feature images one build hands to the generators.
struct SketchFeatureImages {
  const Image<unsigned char>* tone = nullptr;                     // premultiplied blurred grey
  const SingleChannelImage<float>* gradient = nullptr;            // 0..1, largest 1
  const SingleChannelImage<float>* smoothedGradient = nullptr;    // gradient blurred by 2
  const SingleChannelImage<unsigned short>* luminance = nullptr;  // Q15
};

// The stroke width of a generator: max(0.8 m, x).
float HatchStrokeWidth(float width, float minimumWidth);
// Where the steering field is weaker than this, strokes follow the given
// direction: 0.3 at curvature 0 falling along a hyperbola to 0.01 at 1.
float HatchStraightThreshold(float curvature);

// Traces one stroke from the seed point across the steering field; 0 and the
// stroke's width and control points set, or -1 when it has fewer than 2
// points. At most ceil(L + 1) steps.
int TraceHatchStroke(CurveStroke& stroke, const Image<unsigned char>& tone,
                     const SingleChannelImage<unsigned short>& luminance, const SingleChannelImage<float>& field,
                     float width, float sx, float sy, float straightThreshold, PointD direction, float lengthFactor,
                     RandomGenerator& random);

void GenerateHatchStrokes(std::vector<CurveStroke>& out, float width, const SketchFeatureImages& images, int seed,
                          float toneLimit, double gradientLimit, PointD direction, float curvature,
                          float minimumWidth, float lengthFactor, AbortTester* abort, ProgressUpdateSink* progress);

void GenerateCrossHatchStrokes(std::vector<CurveStroke>& out, float width, const SketchFeatureImages& images,
                               int seed, float density, float toneLimit, PointD direction, float curvature,
                               float minimumWidth, float lengthFactor, AbortTester* abort,
                               ProgressUpdateSink* progress);

void GenerateShadingDabs(std::vector<BrushDab>& out, float width, const SketchFeatureImages& images, int seed,
                         float coverage, double toneLimit, float minimumWidth, float lengthFactor, PointD direction,
                         float curvature, AbortTester* abort, ProgressUpdateSink* progress);

// Swaps the record at every position, in order, with the one at NextInt(n)
// of a generator seeded with seed, n the whole range's size.
void ShuffleCurveStrokes(std::vector<CurveStroke>::iterator first, std::vector<CurveStroke>::iterator last,
                         int seed);
