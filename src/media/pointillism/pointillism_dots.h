// The dots of the pointillism medium: Poisson-disc seeds over the working
// rectangle, shuffled, each becoming a brush dab in the softened picture's
// colour, traced along the local edge direction until the colour changes.
//
// Everything is in working pixels and 8-bit or float in both depths; the
// depth only picks the seed generator's instance, which yields the same
// seeds. Single-threaded; the same arguments always give the same list.
#pragma once

#include <vector>

#include "image/image.h"
#include "image/progress.h"
#include "paint/toolkit/brush_dab.h"
#include "paint/toolkit/stroke_settings.h"
#include "render/pipeline/render_context.h"

// Not owned; all three over the working rectangle.
struct PointillismFeatureImages {
  // Premultiplied, blurred working image: the dots' colours and the
  // reference of the tracing's colour test.
  const Image<unsigned char>* colour;
  // The unnormalised eigenvector across the strongest colour change.
  const SingleChannelImage<float>* orientationX;
  const SingleChannelImage<float>* orientationY;
};

// A traced colour step beyond this (RMS over the colour channels) ends a dot.
constexpr double kDotColourStep = 51.0;

// The seed spacing for a dot size and a coverage fraction, never below
// 0.4 working pixels.
float PointillismDotSpacing(float size, float coverage);

// Empties dots and fills it with the dots of one layer. Fully transparent
// colour pixels give no dot. Leaves by RenderAbortException (every 100
// seeds; the list holds what was made so far) or std::bad_alloc.
template <typename T>
void GeneratePointillismDots(std::vector<BrushDab>& dots, float baseSize, const RenderContext<T>& context,
                             const StrokeSettings& settings, const PointillismFeatureImages& features,
                             float coverage, float colorVariation, float lengthFactor, float minimumSize,
                             ProgressUpdateSink& progress);

extern template void GeneratePointillismDots<unsigned char>(std::vector<BrushDab>&, float,
                                                            const RenderContext<unsigned char>&,
                                                            const StrokeSettings&, const PointillismFeatureImages&,
                                                            float, float, float, float, ProgressUpdateSink&);
extern template void GeneratePointillismDots<unsigned short>(std::vector<BrushDab>&, float,
                                                             const RenderContext<unsigned short>&,
                                                             const StrokeSettings&, const PointillismFeatureImages&,
                                                             float, float, float, float, ProgressUpdateSink&);
