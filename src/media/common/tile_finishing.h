// Tile finishing of the stroke media: the paint is colour-adjusted, laid
// over the canvas colour, lit as a relief of paint height and paper grain,
// written into the tile and darkened at the border by the vignette. The
// media differ by the TileFinishingStyle their traits declare: a row of
// numbers, the layers, and which relief and lighting they take.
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

#include "image/image.h"
#include "image/progress.h"
#include "image/rect.h"
#include "media/common/pixel_compositing.h"
#include "params/parameter_map.h"
#include "render/pipeline/render_context.h"

// A task's progress sub-ranges, {from, to} of the tile's 0..1, in the order
// of the medium's steps. A step the medium does not take has it empty
// (colour adjustment of the grey-layer media, preparation of the media
// without a preparation step, coverage smoothing of all but kInkCoverage).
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
// The plans the media choose from.
constexpr TileProgressPlan kBrushMediaPlan = {
    {0.0, 0.10}, {0.10, 0.85}, {0.85, 0.88}, {0.88, 0.90}, {0.90, 0.95}, {0.95, 1.0}, {0.10, 0.10}, {0.95, 0.95}};
constexpr TileProgressPlan kGreyLayerPlan = {
    {0.0, 0.10}, {0.10, 0.70}, {0.70, 0.70}, {0.70, 0.80}, {0.80, 0.90}, {0.90, 1.0}, {0.10, 0.10}, {0.90, 0.90}};
constexpr TileProgressPlan kInkCoveragePlan = {
    {0.0, 0.10}, {0.10, 0.70}, {0.70, 0.70}, {0.70, 0.80}, {0.80, 0.90}, {0.92, 1.0}, {0.10, 0.10}, {0.90, 0.92}};
// For media that fill their stroke layer from the segmented source first.
constexpr TileProgressPlan kSegmentedPlan = {
    {0.0, 0.10}, {0.30, 0.85}, {0.85, 0.88}, {0.88, 0.90}, {0.90, 0.95}, {0.95, 1.0}, {0.10, 0.30}, {0.95, 0.95}};

// What the stroke renderer paints and the finishing lays over the canvas.
enum class TileStrokeLayer {
  kColor,        // a colour layer (with a paint-height layer beside it when heightLayer)
  kGreyTone,     // a grey + alpha layer whose grey is the tone
  kInkCoverage,  // a grey + alpha layer whose alpha, smoothed along its edges, is black ink
};

// Where the lighting's gradients come from.
enum class ReliefSource {
  kPaperAndHeights,  // paper tile and paint heights, read directly
  kPaper,            // the paper tile alone, read directly
  kPaintField,       // paper and heights as one float field
  kPaperField,       // the paper as a float field over the layer grown by 1
};

// How the gradients light a pixel.
enum class ReliefShading {
  kPaperAndPaint,        // shaded by the paper, then by the paint heights at 0.75
  kShaded,               // shaded by the one relief
  kMattePaper,           // matte wash on paper: lit by the paper's slopes alone, a flat sheet as it is
  kHighlight,            // the relief's highlight alone
};

// The canvas colour's 15 % step toward white; kDouble rounds it through
// double precision.
enum class CanvasLightening { kNone, kSingle, kDouble };

// The numbers of the relief gains and the write.
struct FinishingNumbers {
  float heightPerBrush;    // heightGain = max(0.5, brushSize x this) ...
  bool heightByThickness;  // ... x 0.01 x PTth
  float previewFloor;      // canvasGain's lower bound, times pf
  float canvasScaleShare;  // times canvasScale
  bool gainPerLevel;       // canvasGain divided by M (the others divide the paper instead)
  double outputFactor;     // k of the write
  int canvasKey;           // the percentage canvasGain scales by
  bool perContextScale;    // canvasGain divided by the render's scale
};

// How a medium's tiles are finished; each medium declares one in its traits.
struct TileFinishingStyle {
  TileStrokeLayer strokeLayer;
  bool heightLayer;  // a 16-bit paint-height layer beside the colour layer
  ReliefSource relief;
  int reliefFieldGrowth;  // pixels the kPaintField field reaches beyond the layer
  ReliefShading shading;
  CanvasLightening canvasLightening;
  FinishingNumbers numbers;
  TileProgressPlan plan;
};

// The two relief factors of a tile (floats, as the lighting uses them).
struct ReliefGains {
  float heightGain = 0.0f;
  float canvasGain = 0.0f;
};
// brushSize is the stroke settings' brushSize; fullScale is M. canvasGain is
// 0 when the canvas is disabled; the preview pass (pass code 1) halves the
// lower bound of the paper's scale. A style with perContextScale divides the
// paper's gain by contextScale (the render's scale), the others ignore it.
ReliefGains ComputeReliefGains(const TileFinishingStyle& style, const ParameterMap& params, float brushSize,
                               int passCode, bool canvasEnabled, double canvasScale, int fullScale,
                               double contextScale = 1.0);

// The vignette's ellipse size and feather from BKvs and BKvf.
struct VignetteShape {
  double size = 1.0;
  double feather = 0.4;
};
VignetteShape ComputeVignetteShape(const ParameterMap& params);

// CVct in the tile's format with alpha M, lightened as the style says.
template <typename T>
Pixel<T> CanvasColor(const ParameterMap& params, const PixelFormat& tileFormat, CanvasLightening lightening);

// What the finishing of one tile works on: greyLayer for the grey stroke
// layers, else paintLayer, with heightLayer when the style has one. The
// stroke renderer has left the colour layers with straight alpha.
template <typename T>
struct TileFinishingInput {
  const TileFinishingStyle* style = nullptr;  // never null when finished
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

// The whole chain: colour adjustment, relief (and the smoothed ink
// coverage), the lighting loop over every tile pixel, then the vignette when
// BKva > 0. The loop writes the tile's colour samples by position and its
// alpha only when CVpr is off, so the input alpha survives in either layout. Throws RenderAbortException
// or std::bad_alloc, leaving the tile partly finished.
template <typename T>
void FinishTile(const TileFinishingInput<T>& input);

extern template Pixel<unsigned char> CanvasColor<unsigned char>(const ParameterMap&, const PixelFormat&,
                                                                CanvasLightening);
extern template Pixel<unsigned short> CanvasColor<unsigned short>(const ParameterMap&, const PixelFormat&,
                                                                  CanvasLightening);
extern template void FinishTile<unsigned char>(const TileFinishingInput<unsigned char>&);
extern template void FinishTile<unsigned short>(const TileFinishingInput<unsigned short>&);
