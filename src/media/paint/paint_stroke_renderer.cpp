#include "media/paint/paint_stroke_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "masks/mask_layer_set.h"
#include "media/common/blurred_source.h"
#include "media/common/medium_tile_task.h"
#include "paint/toolkit/brush_dab_renderer.h"
#include "paint/toolkit/masked_blending.h"
#include "paint/toolkit/photorealism.h"
#include "paint/toolkit/pixel_values.h"
#include "paint/toolkit/raster_operations.h"
#include "paint/toolkit/relative_amount.h"
#include "params/four_char_code.h"
#include "render/stages/stage_family.h"

using namespace Code;

namespace {

constexpr int kOperationsPerPass = 20;
constexpr double kPhotorealismBias = 0.2;
// Brush textures: grey, height and coverage, 16-bit.
constexpr int64_t kTextureBytesPerTexel = 3 * 2;

// The textures of one pass are sized by the brush, which comes from outside
// input: textures that cannot fit in memory are refused before they are
// allocated. Sides as the operations clamp them.
void RequireTextureMemory(float size) {
  const double side = std::ceil(double(size));
  const int h = side >= 1.0 ? (side <= 32767.0 ? int(side) : 32767) : 1;
  RequireWorkingMemory(Rect(0, 0, h, h), int64_t(kOperationsPerPass) * kTextureBytesPerTexel);
}

// The layers one set of strokes is painted into.
template <typename T>
struct PaintTargets {
  Image<T>& paint;
  Image<unsigned short>& height;
  Rect image;  // the render's image, which bounds the textures
};

// The dab renderer draws the dabs whose start centre lies in its bounds. A
// dab centred outside the layer can still reach into it, and leaving it out
// would make a tile's pixels depend on where the tile was cut: the bounds are
// the layer grown by the farthest reach of any dab.
Rect DabBounds(const std::vector<BrushDab>& dabs, const Rect& layerRect, const WorkToImageTransformF& t) {
  const float s = (t.scaleX + t.scaleY) * 0.5f;
  double farthest = 0.0;
  for (const BrushDab& dab : dabs) {
    const double half = 0.5 * std::max(2.0, double(s) * double(dab.width));
    const double dx = double(dab.dx) * t.scaleX, dy = double(dab.dy) * t.scaleY;
    const double reach = std::max(half, std::sqrt(dx * dx + dy * dy)) + half;
    if (reach > farthest) farthest = reach;
  }
  // Corners are rounded to whole pixels; a dab of NaN or huge size reaches
  // everywhere the layer can be.
  const double grow = std::ceil(farthest) + 2.0;
  const int limit = kMaximumMarginPixels;
  return layerRect.Inflated(grow < limit ? int(grow) : limit);
}

// The operations of one pass, its share of the brush size from v.
template <typename T>
void BuildPass(const PaintTargets<T>& targets, const PaintPassValues& v, float size, int seed,
               const BrushTexture& group, RasterOperationList& operations) {
  const float passSize = v.sizeFactor * size;
  RequireTextureMemory(passSize);
  BuildPaintOperations<T>(targets.paint, targets.height, operations, kOperationsPerPass,
                          TextureSizeWithinImage(passSize, targets.image), v.thickness, v.relief, seed, v.streakJitter,
                          group.GetSlot(v.slot));
}

// The fill dabs, the edge strokes over them, then the narrowed fill dabs
// with the fill pass's brushes.
template <typename T>
void PaintPasses(const PaintTargets<T>& targets, const std::vector<BrushDab>& fill,
                 const std::vector<CurveStroke>& edges, const std::vector<BrushDab>& detail, float size, float t,
                 int seed, const BrushTexture& group, const WorkToImageTransformF& dabTransform,
                 const WorkToImageTransform& curveTransform, AbortTester* abort, ProgressUpdateSink* fillProgress,
                 ProgressUpdateSink* edgeProgress) {
  RasterOperationList fillOperations;
  BuildPass(targets, PaintFillPassValues(t), size, seed, group, fillOperations);
  RenderBrushDabs<T>(fill, targets.paint, targets.height, DabBounds(fill, targets.paint.GetRect(), dabTransform),
                     fillOperations, dabTransform, abort, fillProgress);
  {
    RasterOperationList operations;
    BuildPass(targets, PaintEdgePassValues(t), size, seed, group, operations);
    DummyAbortTester never;
    RenderCurveStrokes<T>(edges, targets.paint, operations, curveTransform, abort ? *abort : never);
  }
  if (!detail.empty())
    RenderBrushDabs<T>(detail, targets.paint, targets.height, DabBounds(detail, targets.paint.GetRect(), dabTransform),
                       fillOperations, dabTransform, abort, nullptr);
  if (edgeProgress) edgeProgress->SetProgress(1.0);
}

template <typename V>
const std::vector<V>& ListAt(const std::vector<std::vector<V>>& lists, int i) {
  static const std::vector<V> kNone;
  return size_t(i) < lists.size() ? lists[size_t(i)] : kNone;
}

}  // namespace

PaintPassValues PaintFillPassValues(float t) {
  return {2.0f, 0.5 + 0.5 * double(t), 0.6 + 0.4 * double(t), 0.5f * t, 0};
}

PaintPassValues PaintEdgePassValues(float t) {
  return {1.0f, 0.6 + 0.4 * double(t), 0.4 + 0.35 * double(t), 0.5f * t, 1};
}

float PaintBackgroundBlend(int photorealism) { return std::clamp(float(photorealism) * 0.0025f, 0.0f, 1.0f); }

float PaintAreaBlend(int photorealism, float areaRelative) {
  return AdjustFractionByRelative(float(photorealism) / 100.0f, areaRelative) * 0.25f;
}

template <typename T, typename U>
void PaintStrokeRenderer<T, U>::Render(const RenderContext<T>& context, const StrokeSettings& settings,
                                       Image<T>& paintLayer, const Image<T>& source, const Image<T>& tile,
                                       const PaintPipelineData<T>& data, Image<unsigned short>& heightLayer,
                                       const SingleChannelImage<T>&, ProgressUpdateSink& progress) const {
  const MaskLayerSet areas = data.maskLayers;
  const Rect& layerRect = paintLayer.GetRect();
  if (layerRect.Width() <= 2 || layerRect.Height() <= 2) return;
  if (!brushTextures) throw RenderException("paint renderer without brushes");

  DummyAbortTester noAbort;
  AbortTester& abort = context.abortTester ? *context.abortTester : noAbort;
  ProgressRange backgroundRange(&progress, 0.0, 0.5);
  ProgressRange blurRange(&progress, 0.5, 0.6);
  ProgressRange fillRange(&backgroundRange, 0.0, 0.8);
  ProgressRange edgeRange(&backgroundRange, 0.8, 1.0);
  ProgressRange blendRange(&progress, 0.6, 0.7);
  ProgressRange areaRange(&progress, 0.7, 1.0);

  const ParameterMap& params = settings.parameters;
  const float t = float(GetIntParameter(params, PTth)) / 100.0f;
  const float s = settings.brushSize;
  const int seed = settings.seed;
  const Rect& tileRect = tile.GetRect();
  const WorkToImageTransformF dabTransform = settings.WorkToImageTransformF(context.scale);
  const WorkToImageTransform curveTransform = settings.WorkToImageTransform(context.scale);

  const PaintTargets<T> background{paintLayer, heightLayer, context.renderRect};
  const BrushTexture& group = *brushTextures->GetBrush(GetIntParameter(params, PTbp));
  PaintPasses(background, fillStrokes, edgeStrokes, detailStrokes, s, t, seed, group, dabTransform, curveTransform,
              &abort, &fillRange, &edgeRange);
  // Blurred once the background strokes are down, so it never lives beside
  // their padded working layers.
  const float sigma = float(0.2 * double(s) * settings.smoothingFactor);
  const Image<T> blurred = BlurredSource(source, tileRect, sigma, &abort, &blurRange);
  const int photorealism = GetIntParameter(params, PTet);
  BlendTowardSource<T>(paintLayer, blurred, tileRect, PaintBackgroundBlend(photorealism), &abort, &blendRange,
                       kPhotorealismBias);

  const int n = std::clamp(areas.layerCount, 0, MaskLayerSet::kSlotCount);
  for (int i = 0; i < n; ++i) {
    ProgressRange area(&areaRange, double(i) / n, double(i + 1) / n);
    ProgressRange areaFill(&area, 0.1, 0.3);
    ProgressRange areaEdge(&area, 0.3, 0.7);
    ProgressRange areaBlend(&area, 0.7, 0.8);
    ProgressRange colorMask(&area, 0.8, 0.9);
    ProgressRange heightMask(&area, 0.9, 1.0);
    if (!areas.IsLayerActive(i)) continue;
    const LayerParameters values = areas.GetLayerParameters(i);
    const std::shared_ptr<SingleChannelImage<T>> mask = data.GetLayerMask(i, context.passCode);
    // An area without a prepared mask covers nothing.
    if (!mask) continue;

    Image<T> areaPaint(paintLayer.format, layerRect);
    FillImage(areaPaint, Pixel<T>(areaPaint.format));
    Image<unsigned short> areaHeight(heightLayer.format, heightLayer.GetRect());
    FillImage(areaHeight, Pixel<unsigned short>(areaHeight.format));

    const float areaSize = std::max(settings.minBrushSize, (1.0f + values.GetRelativeAmount(BEsi)) * s);
    const float areaT = AdjustFractionByRelative(t, values.GetRelativeAmount(BEbt));
    const BrushTexture& areaGroup = *brushTextures->GetBrush(VariantToInt(values.GetValue(BEbs)));
    const PaintTargets<T> targets{areaPaint, areaHeight, context.renderRect};
    PaintPasses(targets, ListAt(layerFillStrokes, i), ListAt(layerEdgeStrokes, i), ListAt(layerDetailStrokes, i),
                areaSize, areaT, seed, areaGroup, dabTransform, curveTransform, &abort, &areaFill, &areaEdge);
    BlendTowardSource<T>(areaPaint, blurred, tileRect, PaintAreaBlend(photorealism, values.GetRelativeAmount(BEpr)),
                         &abort, &areaBlend, kPhotorealismBias);

    MultiplyByMask<T>(areaPaint, *mask, layerRect, &abort, &colorMask);
    CompositeOverInRect<T>(layerRect, areaPaint, paintLayer);
    const Rect& heightRect = heightLayer.GetRect();
    MultiplyLayerByMask<T>(areaHeight, *mask, heightRect, 1.0f, &abort, &heightMask);
    CompositeOverInRect<unsigned short>(heightRect, areaHeight, heightLayer);
  }
  UnpremultiplyImage(paintLayer);
}

template class PaintStrokeRenderer<unsigned char, unsigned char>;
template class PaintStrokeRenderer<unsigned short, unsigned char>;
