// Fill strokes: the short straight strokes that cover a layer of the paint-like
// media before the edge strokes go on top. Seeds come evenly from the tiled
// Poisson-disc sampler and are visited in a shuffled order; each seed on an
// opaque pixel becomes one BrushDab traced along the edges of the orientation
// field until the source colour changes. Reproducible from the seed on any
// thread and pool size: only the draws of width and length walk the seeds in
// order; the narrowing and the traces (which draw no random numbers) run in
// bands on the pool, and so does the colour jitter, each band's generator
// skipped to where one walk's would be. The field images are only read.
#pragma once

#include <vector>

#include "image/image.h"
#include "image/progress.h"
#include "image/render_exception.h"
#include "paint/toolkit/brush_dab.h"
#include "paint/toolkit/color_variation.h"

// Borrowed images of the working area, all with the working area's rectangle.
struct FillStrokeFields {
  // The working copy of the picture; no dab starts where its alpha is 0.
  const Image<unsigned char>* colorSource = nullptr;
  // Edge strength 0..1: stronger edges make thinner strokes.
  const SingleChannelImage<float>* strengthField = nullptr;
  // Not read by the fill strokes.
  const void* unusedField = nullptr;
  // The detail map: its rectangle bounds the seeds and the colour look-up;
  // its lines are only counted when the strokes narrow over detail.
  const SingleChannelImage<unsigned char>* areaField = nullptr;
  // Not read by the fill strokes.
  const SingleChannelImage<unsigned short>* luminance = nullptr;
  // A vector across the picture's edges; strokes run along (fy, -fx).
  const SingleChannelImage<float>* orientationX = nullptr;
  const SingleChannelImage<float>* orientationY = nullptr;
};

// How a stroke narrowed over detail is laid.
enum class DetailTrace {
  // Alone, in the sharp colour at its seed, traced in the colour source so
  // it runs as far as the broad strokes about it.
  kBlurred,
  // Once, over the full stroke of its seed, wholly in the darker of the
  // twin's colour at the seed and its mean over a square of half the
  // stroke's width (of a quarter brush at least), traced in the twin
  // against that colour. A stroke also narrows, down to 0.3, where the
  // twin at its seed stands out from its mean under the full brush more
  // than the colour source does.
  kSharp,
  // As kSharp, but the trace stops short of the colour edge and does not
  // step back over one: the stroke's round end already reaches over it, and
  // a light stroke beside an iris that kept the crossing step, or started a
  // step behind its seed, lay across the iris as a pale slash.
  kSharpWithin,
};

// Where a fill stroke runs from its seed.
enum class FillStrokeReach {
  kAhead,      // its whole length ahead, along the edges
  kAboutSeed,  // half its length ahead and half behind, each half cut alone
};

// Replaces out with the dabs of one layer. size is the brush size in working
// pixels, density 0..1 (spacing 0.8 size at 0 down to 0.2 size at 1, never
// below 0.1), lengthFactor scales the stroke length and colorJitter goes to
// jitter (JitterColor unless the medium picks another form; it must draw
// JitterDraws numbers a dab). Seeds report
// into [0, 0.4] of progress. The abort tester is polled every 100 seeds and
// every 100 traces of a band; RenderAbortException leaves the dabs drawn so
// far in out, untraced when it comes before the traces. T does not change
// the result.
// With sharp, the unblurred premultiplied twin of the colour source (same
// format, covering it), strokes narrow over small features as
// detail_narrowing.h tells, take the sharp colour in proportion, are laid
// again as often as they fit into the full width (kBlurred), and come after the broad
// ones (the narrowest last, equal ones in seed order). Without it every
// stroke keeps the brush size and the seed order. reach goes to
// TraceFillStroke; with kAboutSeed and sharp a narrowed stroke takes its
// sharp colour first and is traced on sharp, at its full width's step;
// trace says how a narrowed stroke is laid otherwise. With kSharp and
// detailSeedsBelow above kSharpDetailSmallest, seeds at half the spacing (a
// stream of their own) add the strokes they narrow to below that, without
// a full stroke under them. Returns how many dabs come first at full width
// (all of them without sharp).
template <typename T>
size_t GenerateFillStrokes(std::vector<BrushDab>& out, float size, const FillStrokeFields& fields, int seed,
                           double density, float minWidth, double lengthFactor, float colorJitter, AbortTester* abort,
                           ProgressUpdateSink* progress, const Image<unsigned char>* sharp = nullptr,
                           FillStrokeReach reach = FillStrokeReach::kAhead, ColorJitter jitter = JitterColor,
                           DetailTrace trace = DetailTrace::kBlurred, float detailSeedsBelow = 0.0f);

// The narrowest a stroke laid once in the sharp colour gets, as a share of
// the brush size: teeth and the line between the lips are finer than half a
// bold brush.
inline constexpr double kSharpDetailSmallest = 0.3;

// Moves the narrowed dabs, which follow the first broad ones (the count
// GenerateFillStrokes returns), to detail.
void SplitDetail(std::vector<BrushDab>& fill, size_t broad, std::vector<BrushDab>& detail);

// Shapes one dab in place: its width by the edge strength, its vector traced
// in steps of length / width up to the first colour change (that step kept),
// and its start moved back one step when the vector outgrows the width. With
// kAboutSeed the trace goes half the steps each way from the seed, and the
// dab starts where the trace behind it stopped. A dab on the outermost pixels
// of the colour source only gets half the length along the orientation. A
// dab narrowed over detail by narrowing (held to 0.3 .. 1) steps
// as finely as at its full width, so that it does not hop past a small
// feature's edge and overshoot it by a whole coarse step.
// With keepEdgeStep false the step that crosses the colour edge is left out
// (kAhead only); a dab without a step left keeps its direction, and a long
// one stays at its seed when the pixel a step back has another colour.
void TraceFillStroke(BrushDab& dab, const FillStrokeFields& fields, float length,
                     FillStrokeReach reach = FillStrokeReach::kAhead, float narrowing = 1.0f,
                     bool keepEdgeStep = true);
