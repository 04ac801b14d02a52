/*
 * Paints one tile's layer in a fixed order on premultiplied colours: a wash pass, an edge pass, a
 * pull toward the blurred source, then the same cycle on a scratch layer for each active masked
 * area, and last the conversion to straight colours. Each pass first fills the shared operation
 * list through BuildPass, which ties it to the layer being painted, and then walks one stroke list
 * with RenderWatercolorStrokes. The list must therefore be rebuilt whenever the layer, brush size
 * or pressure changes. The renderer's members are only read; the operations, blurred photo and
 * scratch layers are locals of one Render call.
 */
#include "media/watercolor/watercolor_stroke_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "masks/mask_layer_set.h"
#include "media/common/blurred_source.h"
#include "media/common/medium_parameters.h"
#include "media/common/medium_tile_task.h"
#include "media/watercolor/watercolor_operation.h"
#include "paint/toolkit/brush_texture.h"
#include "paint/toolkit/masked_blending.h"
#include "paint/toolkit/photorealism.h"
#include "paint/toolkit/pixel_values.h"
#include "paint/toolkit/raster_operations.h"
#include "paint/toolkit/stroke_rasterizer.h"
#include "params/four_char_code.h"

namespace {

template <typename T>
Image<T> ClearedLike(const Image<T>& layer) {
  // The memory check has to precede the allocation it guards. Its per-pixel cost is channels times
  // sample size, so four 16-bit channels count as 8 bytes.
  RequireWorkingMemory(layer.GetRect(), int64_t(layer.format.totalChannels) * int64_t(sizeof(T)));
  Image<T> image(layer.format, layer.GetRect());
  Pixel<T> zero(image.format);
  image.FillRect(zero, image.GetRect());
  return image;
}

// One pass's twenty operations, their textures checked against memory at the
// brush's size first, then drawn at the size the image allows.
template <typename T>
void BuildPass(Image<T>& target, const SingleChannelImage<T>& paper, RasterOperationList& ops, float size,
               double pressure, double paperAmount, int seed, const TextureList& brushes, int group, int slot,
               const Rect& image) {
  const int count = WatercolorStrokeRenderer<T, unsigned char>::kOperationsPerPass;
  // The side is rounded up and held to 1..32767 before it becomes an int: a size of 12.3 is
  // checked as a 13 x 13 square at 20 x 2 x 2 = 80 bytes a pixel.
  const double side = std::clamp(std::ceil(double(size)), 1.0, 32767.0);
  RequireWorkingMemory(Rect(0, 0, int(side), int(side)), int64_t(count) * 2 * int64_t(sizeof(unsigned short)));
  BuildWatercolorOperations<T>(target, paper, ops, count, TextureSizeWithinImage(size, image), pressure, paperAmount,
                               seed, brushes.GetBrush(group)->GetSlot(slot));
}

// An index past the end yields a shared empty list, so an area without strokes paints nothing
// instead of reading out of bounds. The static keeps the returned reference valid after the call.
template <typename T>
const T& Element(const std::vector<T>& list, size_t i) {
  static const T empty;
  return i < list.size() ? list[i] : empty;
}

}  // namespace

// Coverage of 0 to 1 gives a pressure of 0.4 to 0.9, so even zero coverage keeps some pressure.
double WatercolorPressure(double coverage) { return 0.4 + 0.5 * coverage; }

// A positive percentage moves p that share of the way to 1, a negative one that share of the way
// to 0, so a fraction stays within 0..1. With p = 0.6, +50 gives 0.8 and -50 gives 0.3.
double AreaWatercolorCoverage(double p, int relativePercent) {
  const double q = double(RelativePercent(relativePercent)) / 100.0;
  return q >= 0.0 ? p + q * (1.0 - p) : p + q * p;
}

// The target supplies just its rectangle here, as the rasterizer's bounds. The pixels are reached
// through the operations, so ops must have been built for this same layer.
template <typename T>
void RenderWatercolorStrokes(const std::vector<CurveStroke>& strokes, Image<T>& target, const Rect& cull,
                             const RasterOperationList& ops, const WorkToImageTransform& t, AbortTester* abort,
                             ProgressUpdateSink* progress) {
  if (ops.empty()) return;
  const std::vector<ColorOperation<T>*> colorOps = ColorOperationsOf<T>(ops);
  StrokeRasterizer r(target.GetRect());
  const size_t total = strokes.size();
  size_t painted = 0;
  for (size_t n = 0; n < total; ++n) {
    const CurveStroke& stroke = strokes[n];
    if (stroke.points.empty()) continue;
    const PointD start = t.Map(stroke.points.front());
    // The test is half-open, so a start on the right or bottom edge is outside. Written as a
    // negation, it also drops a stroke whose mapped start is NaN.
    if (!(start.x >= double(cull.left) && start.x < double(cull.right) && start.y >= double(cull.top) &&
          start.y < double(cull.bottom)))
      continue;
    // Counting painted strokes makes the first one report and poll at once, while skipped strokes
    // cost neither. The reported fraction uses n, so it still reflects the position in the whole
    // list.
    if (painted % 50 == 0) {
      if (progress) progress->SetProgress(double(n) / double(total));
      if (abort) abort->ThrowIfAborted();
    }
    ++painted;
    // The operation follows from the stroke's index in the full list, not from how many were
    // painted: with 20 operations, stroke 45 takes number 5 whichever strokes the cull dropped.
    // Using painted here would give a stroke different brushes in neighbouring tiles.
    ColorOperation<T>& op = *colorOps[n % colorOps.size()];
    // Strokes share the operations, so the colour must be set again before each one is rasterized.
    op.SetColor(StrokeColorFor<T>(stroke.color));
    RasterizeBezierStroke<T>(r, stroke, op, true, t);
  }
}

template <typename T, typename U>
void WatercolorStrokeRenderer<T, U>::Render(const RenderContext<T>& context, const StrokeSettings& settings,
                                            Image<T>& strokeLayer, const Image<T>& source, const Image<T>& tile,
                                            const DauberyPipelineData<T>& data,
                                            const SingleChannelImage<T>& paperTile,
                                            ProgressUpdateSink& progress) const {
  Render(context, settings, strokeLayer, source, tile, data, paperTile, progress, strokeLayer.GetRect());
}

template <typename T, typename U>
void WatercolorStrokeRenderer<T, U>::Render(const RenderContext<T>& context, const StrokeSettings& settings,
                                            Image<T>& strokeLayer, const Image<T>& source, const Image<T>& tile,
                                            const DauberyPipelineData<T>& data,
                                            const SingleChannelImage<T>& paperTile, ProgressUpdateSink& progress,
                                            const Rect& workRect) const {
  const Rect layerRect = strokeLayer.GetRect();
  // This exit comes before the final conversion and the closing progress report, so neither
  // happens for such a layer.
  if (workRect.Width() <= 2 || workRect.Height() <= 2 || layerRect.IsEmpty()) return;
  const MaskLayerSet areas = data.maskLayers;
  if (!brushTextures) throw RenderException("watercolour renderer without brushes");
  DummyAbortTester never;
  AbortTester& abort = context.abortTester ? *context.abortTester : never;
  const ParameterMap& params = settings.parameters;
  const float b = settings.brushSize;
  const float smallest = settings.minBrushSize;
  const int seed = settings.seed;
  const int group = GetIntParameter(params, Code::PTbp);
  const double coverage = double(PercentParameter(params, Code::PTco)) / 100.0;
  const double paperAmount =
      settings.canvasEnabled ? double(PercentParameter(params, Code::CVpa)) / 100.0 : 0.0;
  const int photorealism = PercentParameter(params, Code::PTet);

  // Nested ranges multiply out to 0-0.4 for washes, 0.4-0.5 for edges, 0.5-0.6 for the blur,
  // 0.6-0.7 for the blend and 0.7-1 for the areas.
  ProgressRange baseProgress(&progress, 0.0, 0.5);
  ProgressRange photoProgress(&progress, 0.5, 0.6);
  ProgressRange strokeProgress(&baseProgress, 0.0, 0.8);
  ProgressRange edgeProgress(&baseProgress, 0.8, 1.0);
  ProgressRange blendProgress(&progress, 0.6, 0.7);
  ProgressRange areasProgress(&progress, 0.7, 1.0);

  const Rect tileRect = tile.GetRect();
  const WorkToImageTransform transform = settings.WorkToImageTransform(context.scale);
  const Rect& document = settings.documentRect;

  RasterOperationList ops;
  const double pressure = WatercolorPressure(coverage);
  BuildPass(strokeLayer, paperTile, ops, b, pressure, paperAmount, seed, *brushTextures, group, 0, context.renderRect);
  RenderWatercolorStrokes<T>(watercolorStrokes, strokeLayer, workRect, ops, transform, &abort, &strokeProgress);
  // Edge strokes use three quarters of the brush, never below the minimum, with half the paper
  // effect and the group's second slot. A brush of 40 gives 30, or 35 if that is the minimum.
  BuildPass(strokeLayer, paperTile, ops, std::max(smallest, 0.75f * b), pressure, 0.5 * paperAmount, seed,
            *brushTextures, group, 1, context.renderRect);
  // Culling against the document instead of workRect lets an edge stroke that starts far from this
  // tile still paint the part that crosses it.
  RenderWatercolorStrokes<T>(edgeStrokes, strokeLayer, document, ops, transform, &abort, &edgeProgress);
  // Blurred once the background strokes are down, so it never lives beside
  // their working layers.
  const float sigma = float(0.3 * double(b) * settings.smoothingFactor);
  const Image<T> photo = BlurredSource(source, tileRect, sigma, &abort, &photoProgress);

  // Full photorealism of 100 gives a blend of only 0.25, and 80 gives 0.2, so the paint keeps the
  // larger share.
  const float amount = std::clamp(float(photorealism) * 0.0025f, 0.0f, 1.0f);
  BlendTowardSource<T>(strokeLayer, photo, tileRect, amount, &abort, &blendProgress, 0.2);

  // The clamp keeps j within the fixed number of mask layers. With n at 0 the loop body never
  // runs, so the divisions by n below are never reached with zero.
  const int n = std::clamp(areas.layerCount, 0, DauberyPipelineData<T>::kLayerCount);
  for (int j = 0; j < n; ++j) {
    if (!areas.IsLayerActive(j)) continue;
    ProgressRange areaProgress(&areasProgress, double(j) / n, double(j + 1) / n);
    const LayerParameters area = areas.GetLayerParameters(j);
    const std::shared_ptr<SingleChannelImage<T>> mask = data.GetLayerMask(j, context.passCode);
    if (!mask) continue;
    // An area whose mask does not touch this layer is dropped here, before the cost of a scratch
    // layer and two passes.
    const Rect box = MaskBoundingBox<T>(*mask).Intersected(layerRect);
    if (box.IsEmpty()) continue;

    Image<T> layerImage = ClearedLike(strokeLayer);
    // The relative amount scales the base brush: -0.5 turns 40 into 20, unless the minimum is
    // larger.
    const float size = std::max(smallest, (1.0f + area.GetRelativeAmount(Code::BEsi)) * b);
    const double areaCoverage = AreaWatercolorCoverage(coverage, VariantToInt(area.GetValue(Code::BEco)));
    const double areaPressure = WatercolorPressure(areaCoverage);
    const int areaGroup = VariantToInt(area.GetValue(Code::BEbs));
    ProgressRange areaStrokes(&areaProgress, 0.1, 0.3);
    ProgressRange areaEdges(&areaProgress, 0.3, 0.7);
    ProgressRange areaBlend(&areaProgress, 0.7, 0.8);
    BuildPass(layerImage, paperTile, ops, size, areaPressure, paperAmount, seed, *brushTextures, areaGroup, 0,
              context.renderRect);
    RenderWatercolorStrokes<T>(Element(layerStrokes, size_t(j)), layerImage, workRect, ops, transform, &abort,
                               &areaStrokes);
    BuildPass(layerImage, paperTile, ops, std::max(smallest, 0.75f * size), areaPressure, 0.5 * paperAmount, seed,
              *brushTextures, areaGroup, 1, context.renderRect);
    RenderWatercolorStrokes<T>(Element(layerEdgeStrokes, size_t(j)), layerImage, document, ops, transform, &abort,
                               &areaEdges);

    // The area's setting shifts the base photorealism toward 1 or 0, and the result is scaled by
    // 0.25 as for the base. With w = 0.4, x = 0.5 gives 0.175, x = -0.5 gives 0.05, and x = 0
    // gives the base's own 0.1.
    const double w = double(photorealism) / 100.0;
    const double x = double(area.GetRelativeAmount(Code::BEpr));
    const double areaAmount = x >= 0.0 ? 0.25 * (w + x * (1.0 - w)) : 0.25 * (w + x * w);
    BlendTowardSource<T>(layerImage, photo, tileRect, float(areaAmount), &abort, &areaBlend, 0.2);
    // Areas are blended in index order, so where masks overlap a later area goes over an earlier
    // one.
    BlendThroughMask<T>(box, strokeLayer, layerImage, *mask);
  }
  ops.clear();

  // The conversion must stay last, because the passes and blends above work on premultiplied
  // colours.
  UnpremultiplyImage(strokeLayer);
  progress.SetProgress(1.0);
}

// The template bodies live in this source file, so a further sample type needs its own
// instantiation here before other files can link to it.
template void RenderWatercolorStrokes<unsigned char>(const std::vector<CurveStroke>&, Image<unsigned char>&,
                                                     const Rect&, const RasterOperationList&,
                                                     const WorkToImageTransform&, AbortTester*, ProgressUpdateSink*);
template void RenderWatercolorStrokes<unsigned short>(const std::vector<CurveStroke>&, Image<unsigned short>&,
                                                      const Rect&, const RasterOperationList&,
                                                      const WorkToImageTransform&, AbortTester*, ProgressUpdateSink*);
template class WatercolorStrokeRenderer<unsigned char, unsigned char>;
template class WatercolorStrokeRenderer<unsigned short, unsigned char>;
