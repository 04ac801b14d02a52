// Tile finishing of the stroke media (paint, impasto, pastel, pencil sketch
// and the six drawing media): the paint is colour-adjusted, laid over the
// canvas colour, lit as a relief of paint height and paper grain, written
// into the tile and darkened at the border by the vignette. The media differ
// by a row of numbers and by which relief and lighting they take.
//
// Conventions of everything here:
// - T is the tile's channel type; M is its full scale, 255 or 32768. Working
//   layers cover workRect (the tile grown by the stroke margin); the tile is
//   a view into the render's output image and the only image written.
// - Per-pixel work is on float samples 0..1; values go back to integers by
//   clamping (NaN to 0) and truncating, so no preset value reaches an
//   undefined cast.
// - Reads one pixel beyond a layer's rectangle take the nearest sample inside.
// - Abort polls at every row start; progress goes into the fixed sub-ranges
//   of the medium's TileProgressPlan.
// Single-threaded; touches only the tile and the finishing's own images.
#pragma once

#include "params/parameter_map.h"
#include "image/image.h"
#include "image/progress.h"
#include "image/rect.h"
#include "media/common/pixel_compositing.h"
#include "render/pipeline/render_context.h"

// Which finishing branch a medium takes.
enum class TileFinishing {
  kPaint, kImpasto, kPastel, kSketch,
  kInk, kColorPencil, kComics, kWatercolor, kPointillism, kStylize
};

// A task's progress sub-ranges, {from, to} of the tile's 0..1, in the order
// of the medium's steps. A step the medium does not take has it empty
// (colour adjustment of the sketch and ink, preparation of all but comics
// and stylize, coverage smoothing of all but ink).
struct TileProgressPlan {
  double paper[2];
  double strokes[2];
  double colorAdjustment[2];
  double vignette[2];
  double relief[2];
  double lighting[2];
  double preparation[2];
  double coverage[2];
};
const TileProgressPlan& ProgressPlanFor(TileFinishing medium);

// The two relief factors of a tile (floats, as the lighting uses them).
struct ReliefGains {
  float heightGain = 0.0f;
  float canvasGain = 0.0f;
};
// brushSize is the stroke settings' brushSize; fullScale is M. canvasGain is
// 0 when the canvas is disabled; the preview pass (pass code 1) halves the
// lower bound of the paper's scale. Comics and stylize divide the paper's
// gain by contextScale (the render's scale), the others ignore it.
ReliefGains ComputeReliefGains(TileFinishing medium, const ParameterMap& params, float brushSize,
                               int passCode, bool canvasEnabled, double canvasScale, int fullScale,
                               double contextScale = 1.0);

// The vignette's ellipse size and feather from BKvs and BKvf.
struct VignetteShape {
  double size = 1.0;
  double feather = 0.4;
};
VignetteShape ComputeVignetteShape(const ParameterMap& params);

// CVct in the tile's format with alpha M; the sketch and ink lighten it by
// 15 % toward white first.
template <typename T>
Pixel<T> CanvasColor(const ParameterMap& params, const PixelFormat& tileFormat, TileFinishing medium);

// What the finishing of one tile works on. Paint, impasto, pastel and
// pointillism give paintLayer and heightLayer; the sketch and ink give
// greyLayer; colour pencil, comics, watercolour and stylize paintLayer. The
// stroke renderer has left the colour layers with straight alpha.
template <typename T>
struct TileFinishingInput {
  TileFinishing medium = TileFinishing::kPaint;
  const RenderContext<T>* context = nullptr;
  Image<T>* tile = nullptr;
  Image<T>* paintLayer = nullptr;
  const Image<unsigned short>* heightLayer = nullptr;
  const Image<T>* greyLayer = nullptr;
  const SingleChannelImage<T>* canvasTile = nullptr;
  float brushSize = 0.0f;
  bool canvasEnabled = true;
  double canvasScale = 0.0;
  // The task's sink; the plan's sub-ranges are cut from it. May be null.
  ProgressUpdateSink* progress = nullptr;
};

// The whole chain: colour adjustment, relief (ink: and the smoothed
// coverage), the lighting loop over every tile pixel, then the vignette when
// BKva > 0. The loop writes the tile's colour samples by position and its
// alpha only when CVpr is off, so the input alpha survives in either layout. Throws RenderAbortException
// or std::bad_alloc, leaving the tile partly finished.
template <typename T>
void FinishTile(const TileFinishingInput<T>& input);

extern template Pixel<unsigned char> CanvasColor<unsigned char>(const ParameterMap&, const PixelFormat&,
                                                                TileFinishing);
extern template Pixel<unsigned short> CanvasColor<unsigned short>(const ParameterMap&, const PixelFormat&,
                                                                  TileFinishing);
extern template void FinishTile<unsigned char>(const TileFinishingInput<unsigned char>&);
extern template void FinishTile<unsigned short>(const TileFinishingInput<unsigned short>&);
