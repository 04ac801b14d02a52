// Placement of the watercolour strokes of one layer of the picture: seeds
// scattered by Poisson-disc sampling over the working rectangle, thinned
// where the picture is bright, each traced into a short stroke along the
// local edge (nearly horizontal where there is none) that stops where the
// colour changes; smaller where the detail map is dense; small dark marks
// last where the blur lost a feature. Everything read is
// 8-bit or float in both depths, so both depths place the same strokes.
// Single-threaded.
#pragma once

#include <cstdint>
#include <vector>

#include "image/image.h"
#include "image/progress.h"
#include "image/random_generator.h"
#include "paint/toolkit/bezier_stroke.h"
#include "paint/toolkit/detail_narrowing.h"
#include "paint/toolkit/fill_strokes.h"
#include "paint/toolkit/stroke_settings.h"

// Below this orientation strength (the tensor's, 0..1) a flat area's field
// is the photo's grain, not an edge: a wash laid along it curled into small
// swirls over a sky, so it is laid nearly level there instead.
inline constexpr float kWashEdgeStrength = 0.03f;

// A big brush's blur takes more from a feature, and its strokes spread the
// blurred colour over more of it. A brush wider than this share of the
// picture (the working rectangle's mean side) is held to features as that
// brush is: its washes narrow from a lost detail smaller in proportion, and
// over a dark feature down to a share of themselves smaller in proportion.
// Narrowing from 20 down to half its width, a loose wash laid strokes wider
// than an eye over it, in the skin's colour or the iris's: one dark smear. A
// light feature (a rim's highlight) still stops at half: narrower, its light
// strokes ran along the dark beside it as flecks.
inline constexpr double kWashNarrowingShare = 0.015;
// The lost-detail range of a wash of size over work, where the unblurred
// picture is darker than the colour image (at most as light) or lighter:
// the shared range up to that share, both ends scaled by the share's brush
// over size beyond it (the lighter one's smallest kept).
LostDetailRange WatercolorLostDetailRange(double size, const Rect& work, bool darker);

// The seven feature images of the set-up, in their slot order: colour
// (premultiplied, blurred), edge strength, unused, detail map (the stroke
// size), luminance, orientation A and B; all over the working rectangle.
using WatercolorFeatureImages = FillStrokeFields;

// Narrows each edge stroke by the smallest LostDetailScale at the
// points on its curve (colour and sharp as for GenerateWatercolorStrokes),
// never below minimumSize nor wider than it was. Nothing happens when sharp
// does not match the colour image.
void NarrowWatercolorEdgeStrokes(std::vector<CurveStroke>& strokes, const Image<unsigned char>& colour,
                                 const Image<unsigned char>& sharp, float minimumSize);

// The unblurred picture as the narrow strokes take their colour from it:
// each sample the [1 2 1] x [1 2 1] mean about it (borders reflected), so
// that one pixel (a nostril's darkest point, a speck) does not colour a
// stroke several pixels wide. Same format and rectangle as sharp.
Image<unsigned char> WatercolorDetailColour(const Image<unsigned char>& sharp);

// The accents a loose painter puts in last, over the washes, where they lost
// a small dark feature (an iris, a nostril, the line between the lips): a
// mark a share of the brush wide where the unblurred picture is darker than
// the colour image by at least the loss, and than both sides of it, along
// one of four directions at the reach's share of the brush, by at least the
// depth. A broad dark shape's rim is dark on one side only, so its contour
// gets none: the edge strokes draw it. A mark is laid four times, each
// through its own brush, so it comes out darker and surer than the glazes
// about it; it walks with twice the washes' colour tolerance, half their
// length for its width and a quarter of their colour variation.
inline constexpr float kMarkShare = 0.3f;
inline constexpr int kMarkLoss = 12;
inline constexpr int kMarkDepth = 24;
inline constexpr double kMarkReach = 0.3;
inline constexpr int kMarkLayers = 4;
// A mark's point where the blur lost detail over more than this share of
// the spread's square about it lies in a texture (hair, fur, foliage), not
// on a lone feature: its gaps took marks as a row of dark dashes.
inline constexpr double kMarkTextureShare = 0.15;
inline constexpr float kMarkTolerance = 2.0f;
inline constexpr float kMarkLength = 0.5f;
inline constexpr float kMarkVariation = 0.25f;

// The seeds of those marks: in each cell of side cell over colour's
// rectangle (sharp covering it, same format) the point where the
// unblurred picture is darkest below the colour image, when that is a mark
// and no other such point within spread (0: none) is darker than it by more
// than the depth; in row order of the cells. Every cell about an eye found
// a point darker than the skin (a lid's corner, the crease, the brow), and
// their marks ringed it; only the iris is a painter's accent there. Points
// along a lash or lip line are alike and all stay. With a spread, a point
// in a texture (kMarkTextureShare) gets none.
std::vector<Point> WatercolorMarkSeeds(const Image<unsigned char>& colour, const Image<unsigned char>& sharp, int cell,
                                       int reach, int spread = 0);

// The share of seeds of luminance L kept by coverage c: a seed is dropped
// when WatercolorDropCurve(c, L) exceeds a draw of U(0.5, 1).
float WatercolorDropCurve(float coverage, float luminance);

// Replaces out with the strokes of one layer; a working rectangle without an
// inside (2 pixels or less) leaves out as it is. Seeding reports into [0,
// 0.2] of progress, the strokes into [0.2, 1]. Leaves by
// RenderAbortException (out keeps the strokes so far) or std::bad_alloc.
// sharp, when given, is the unblurred premultiplied twin of the colour image
// (same format, covering it): narrowed strokes take their colour partly from
// it. The list comes out ordered by decreasing width, the shuffled order kept
// among equal widths; with sharp, marks of the small dark features the blur
// took away follow it, in rows of the picture.
template <typename T>
void GenerateWatercolorStrokes(std::vector<CurveStroke>& out, float brushSize, float minimumSize,
                               const WatercolorFeatureImages& features, const StrokeSettings& settings, float coverage,
                               double spacingFactor, float colorTolerance, float lengthFactor, float colorVariation,
                               AbortTester* abort, ProgressUpdateSink* progress,
                               const Image<unsigned char>* sharp = nullptr);

// One stroke from the seed: status 0 with the stroke's width and control
// points set, or -1 (no stroke) when the colour image has no inside.
void TraceWatercolorStroke(int& status, CurveStroke& stroke, const WatercolorFeatureImages& features, float size,
                           Point seed, double length, float colorTolerance, const Pixel<unsigned char>& reference,
                           float edgeThreshold, RandomGenerator& random);

extern template void GenerateWatercolorStrokes<unsigned char>(std::vector<CurveStroke>&, float, float,
                                                              const WatercolorFeatureImages&, const StrokeSettings&,
                                                              float, double, float, float, float, AbortTester*,
                                                              ProgressUpdateSink*, const Image<unsigned char>*);
extern template void GenerateWatercolorStrokes<unsigned short>(std::vector<CurveStroke>&, float, float,
                                                               const WatercolorFeatureImages&, const StrokeSettings&,
                                                               float, double, float, float, float, AbortTester*,
                                                               ProgressUpdateSink*, const Image<unsigned char>*);
