// The impasto stroke tracer: short, thick, slightly curved strokes grown
// from Poisson-disc seeds across the local colour gradient (along the
// picture's edges), bending with it and stopping where the colour under them
// changes. Working-area pixels and 8-bit colours in both depths; T only picks
// the seed generator's copy. Single-threaded; every generator is local and
// seeded from the settings' seed, so equal inputs give equal strokes.
#pragma once

#include <vector>

#include "image/image.h"
#include "image/progress.h"
#include "image/random_generator.h"
#include "paint/toolkit/bezier_stroke.h"
#include "paint/toolkit/fill_strokes.h"
#include "paint/toolkit/stroke_settings.h"
#include "render/pipeline/render_context.h"

// Replaces out with one stroke per seed on a painted pixel of the fields'
// colour source, in seed order. size is the layer's brush size in working
// pixels (at least minimumSize is used), coverage 0..1 spaces the seeds,
// lengthFactor stretches strokes away from detail, colorJitter goes to
// JitterColor. Seeds report into [0, 0.2] of progress. Polls the context's
// abort tester every tenth of the seeds; RenderAbortException leaves the
// strokes so far in out. With sharp, the colour source's unblurred twin,
// strokes narrow over small features and take their unblurred colour
// (paint/toolkit/detail_narrowing.h).
template <typename T>
void TraceImpastoStrokes(std::vector<CurveStroke>& out, float size, const RenderContext<T>& context,
                         const FillStrokeFields& fields, const StrokeSettings& settings, float coverage,
                         float curvature, float minimumSize, float lengthFactor, float colorJitter,
                         ProgressUpdateSink& progress, const Image<unsigned char>* sharp = nullptr);

// Traces one stroke of the given width and length from the seed (inside the
// colour source) and fills its width and control points; draws its turning
// angles from random.
void TraceImpastoStroke(const FillStrokeFields& fields, float size, Point seed, const Pixel<unsigned char>& seedColor,
                        float curvature, float length, RandomGenerator& random, CurveStroke& stroke);

extern template void TraceImpastoStrokes<unsigned char>(std::vector<CurveStroke>&, float,
                                                        const RenderContext<unsigned char>&, const FillStrokeFields&,
                                                        const StrokeSettings&, float, float, float, float, float,
                                                        ProgressUpdateSink&, const Image<unsigned char>*);
extern template void TraceImpastoStrokes<unsigned short>(std::vector<CurveStroke>&, float,
                                                         const RenderContext<unsigned short>&, const FillStrokeFields&,
                                                         const StrokeSettings&, float, float, float, float, float,
                                                         ProgressUpdateSink&, const Image<unsigned char>*);
