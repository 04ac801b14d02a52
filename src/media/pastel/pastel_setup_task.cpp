/*
 * Builds the strokes that the pastel tiles later paint. A run prepares brushes and paper, derives
 * feature images from the working image, and makes fill and edge strokes from them, first for the
 * background and then for each active mask area with that area's adjustments. The strokes go into
 * one new renderer held by the pipeline data. The feature images are dropped at the end, and the
 * parameters are stored last of all.
 */
#include "media/pastel/pastel_setup_task.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "masks/mask_layer_set.h"
#include "media/common/brush_media_setup.h"
#include "media/common/medium_parameters.h"
#include "media/common/medium_setup_run.h"
#include "media/common/medium_stroke_settings.h"
#include "media/common/medium_tile_task.h"
#include "media/pastel/pastel_brushes.h"
#include "media/pastel/pastel_stroke_renderer.h"
#include "media/pastel/pastel_traits.h"
#include "paint/toolkit/brush_texture.h"
#include "paint/toolkit/fill_strokes.h"
#include "paint/toolkit/relative_amount.h"
#include "params/four_char_code.h"

using namespace Code;

namespace {

constexpr float kDetailThreshold = 0.95f;
constexpr int kBackgroundEdgePoints = 3;
constexpr int kAreaEdgePoints = 2;

// Stroke length factor of a stroke-length percentage.
double StrokeLength(int percent) { return (double(percent) * 0.008 + 0.2) * 3.0; }

// The edge strokes of one layer; offset 0.4 - 0.1 b from the edge.
void TraceEdgeStrokes(const BrushFeatureImages& features, std::vector<CurveStroke>& out, double length,
                      float brushFraction, float width, float colorVariation, int minimumPoints, int seed,
                      AbortTester* abort, ProgressUpdateSink* progress) {
  // At a brush fraction of 0.5 the offset is 0.4 - 0.05 = 0.35, so a larger fraction sets the
  // strokes nearer the edge.
  const EdgeStrokeValues values{length, 0.4 - 0.1 * double(brushFraction), width, colorVariation, minimumPoints,
                                seed};
  TraceBrushEdgeStrokes(features, values, out, abort, progress);
}

}  // namespace

template <typename T>
void PastelSetupTask<T>::RunOneOff(DauberyPipelineData<T>& base) {
  MediumSetupRun<PastelTraits, T> run(
      *this->context, base, "pastel set-up without pastel pipeline data");
  const RenderContext<T>& context = run.context;
  PastelPipelineData<T>& data = run.data;
  const StrokeSettings& settings = run.settings;
  AbortTester& abort = run.abort;

  BrushSetupProgress progress(this->progressSink.get());
  if (!run.PrepareBrushesAndPaper(data.brushTextures, PastelBrushFiles(), "pastel brushes did not load",
                                  progress.brushes, progress.paper))
    return;

  const Rect& workRect = settings.workRect;
  const float w = settings.workBrushSize;
  const float b = settings.brushFraction;
  const int seed = settings.seed;
  const BrushFeatureImages features =
      BuildBrushFeatures(data, workRect, float(double(w) * settings.smoothingFactor), kDetailThreshold,
                         "pastel set-up without a working image", &abort, &progress.features);

  auto renderer = std::make_shared<PastelStrokeRenderer<T, unsigned char>>();
  data.strokeRenderer = renderer;
  renderer->brushTextures = data.brushTextures;
  // The bodies are cut from the loaded textures, so this has to follow the brush preparation
  // above.
  renderer->brushBodies = std::make_shared<const PastelBrushBodies>(*data.brushTextures);

  const int64_t documentWidth = int64_t(settings.documentRect.right) - settings.documentRect.left;
  const int64_t workWidth = int64_t(workRect.right) - workRect.left;
  // Carries the minimum size into working pixels: 4 in a document 4000 wide with a work area 1000
  // wide becomes 4 / 4 = 1. A zero width on either side would give infinity or 0, so the size then
  // stays unscaled.
  const float m = documentWidth > 0 && workWidth > 0
                      ? float(double(settings.minBrushSize) / (double(documentWidth) / double(workWidth)))
                      : settings.minBrushSize;
  const int strokeLength = PercentParameter(run.sized, PTma);
  // A length of 0 still gives 0.2 x 3 = 0.6, 50 gives 1.8 and 100 gives 3.
  const double L = StrokeLength(strokeLength);
  const float v = float(GetIntParameter(run.params, COcv)) * 0.01f;
  // PTth spaces the fill strokes, so it is held to its slider too.
  const float p = float(PercentParameter(run.params, PTth)) * 0.01f;
  const FillStrokeFields fields = features.Fields();
  const auto sharp = FillDetailTwin(*data.workingImage, features, PastelTraits::kFillNarrowsOverDetail);

  // The two builders write separate lists. Neither gets a progress sink, so the background's
  // progress is set once, after the pair.
  BuildSideBySide(
      [&] {
        TraceEdgeStrokes(features, renderer->edgeStrokes, L, b, 0.5f * w, 0.5f * v, kBackgroundEdgePoints, seed,
                         &abort, nullptr);
      },
      [&] {
        GenerateFillStrokes<T>(renderer->fillStrokes, w, fields, seed, PastelSpacingFactor(p), m, L, 0.5f * v,
                               &abort, nullptr, sharp.get(), PastelTraits::kFillReach);
      });
  progress.background.SetProgress(1.0);

  const int n = std::clamp(data.maskLayers.layerCount, 0, MaskLayerSet::kSlotCount);
  // Sized for inactive areas too: they keep an empty list, so index i means the same area in the
  // mask set and in the renderer.
  renderer->layerFillStrokes.assign(size_t(n), {});
  renderer->layerEdgeStrokes.assign(size_t(n), {});
  for (int i = 0; i < n; ++i) {
    if (!data.maskLayers.IsLayerActive(i)) continue;
    ProgressRange area(&progress.areas, double(i) / n, double(i + 1) / n);
    const LayerParameters values = data.maskLayers.GetLayerParameters(i);
    const float s = values.GetRelativeAmount(BEsi);
    const float vi = AdjustFractionByRelative(v, values.GetRelativeAmount(BEcv));
    const float pi = AdjustFractionByRelative(p, values.GetRelativeAmount(BEbt));
    const double Li =
        StrokeLength(AdjustPercentByRelative(strokeLength, RelativePercent(VariantToInt(values.GetValue(BEbl)))));
    // With w = 10.5, an adjustment of 0 gives 1 + 10 = 11, 0.5 gives 16, and -1 gives 1 rather
    // than a size of 0.
    const float fillSize = 1.0f + (1.0f + s) * (w - 0.5f);
    BuildSideBySide(
        [&] {
          GenerateFillStrokes<T>(renderer->layerFillStrokes[size_t(i)], fillSize, fields, seed,
                                 PastelSpacingFactor(pi), m, Li, 0.5f * vi, &abort, nullptr, sharp.get(),
                                 PastelTraits::kFillReach);
        },
        [&] {
          TraceEdgeStrokes(features, renderer->layerEdgeStrokes[size_t(i)], Li, b, 0.5f * fillSize, 0.5f * vi,
                           kAreaEdgePoints, seed, &abort, nullptr);
        });
    area.SetProgress(1.0);
  }

  // The tiles read only the strokes: the feature images go now instead of
  // living beside every tile's layers. A rebuild computes them afresh.
  data.smoothedImage.reset();
  data.luminanceField.reset();
  data.detailMap.reset();
  data.orientationStrength.reset();
  data.orientationX.reset();
  data.orientationY.reset();
  // Stored only once the strokes are complete, because data has held the new renderer since before
  // it was filled: a build that throws halfway must not count as done for these parameters.
  data.strokeCache.Store(run.params, context.scale);
}

template class PastelSetupTask<unsigned char>;
template class PastelSetupTask<unsigned short>;
