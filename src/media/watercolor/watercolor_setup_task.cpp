/*
 * Prepares what the watercolour needs before tiles are painted: brush textures, paper canvas,
 * feature images and the stroke lists of the picture and of each active mask layer. Brushes and
 * paper are seen to on every run, while features and strokes are built only when the run reports
 * strokes to build. The feature images stay in the pipeline data and are read by all the stroke
 * builds that follow. The lists go into a new renderer held by the same data, and the stroke cache
 * is updated last.
 */
#include "media/watercolor/watercolor_setup_task.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "masks/mask_layer_set.h"
#include "media/common/brush_media_setup.h"
#include "media/common/medium_parameters.h"
#include "media/common/medium_setup_run.h"
#include "media/common/medium_tile_task.h"
#include "media/watercolor/watercolor_stroke_renderer.h"
#include "media/watercolor/watercolor_strokes.h"
#include "media/watercolor/watercolor_traits.h"
#include "paint/toolkit/canvas_texture.h"
#include "paint/toolkit/detail_narrowing.h"
#include "paint/toolkit/edge_strokes.h"
#include "paint/toolkit/pixel_values.h"
#include "paint/toolkit/relative_amount.h"
#include "params/four_char_code.h"

using namespace Code;

namespace {

constexpr float kDetailFraction = 0.85f;
constexpr float kColorTolerance = 0.05f;
constexpr float kEdgeMinimumWidth = 4.0f;
constexpr int kEdgeMinimumPoints = 2;

// The feature images of one stroke build over workRect, held by data: the
// smoothed working image and its luminance, the detail map of its colour
// edges, and the stroke orientation of the working image itself.
template <typename T>
WatercolorFeatureImages BuildWatercolorFeatures(WatercolorPipelineData<T>& data, const Rect& workRect, float sigma,
                                                AbortTester* abort, ProgressUpdateSink* progress) {
  const BrushFeatureImages f = BuildBrushFeatures(data, workRect, sigma, kDetailFraction,
                                                  "watercolour set-up without a working image", abort, progress);
  if (progress) progress->SetProgress(1.0);
  // These are borrowed pointers, valid only while data keeps the images, so data must not replace
  // them during the stroke builds.
  return WatercolorFeatureImages{f.smoothed.get(), f.strength.get(), nullptr, f.detail.get(),
                                 f.luminance.get(), f.orientationX.get(), f.orientationY.get()};
}

// The paper of CVpt into the base's canvas texture: loaded when it changed
// (or none is held), scaled to the document on every run; nothing with CVp0.
template <typename T>
void PrepareWatercolorPaper(WatercolorPipelineData<T>& data, const ParameterMap& params, const ParameterMap& sized,
                            const RenderContext<T>& context, AbortTester* abort, ProgressUpdateSink* progress) {
  const int paper = GetIntParameter(params, CVpt);
  if (paper == CVp0) return;
  // Loading reports over the first half of the progress range; the end of the function completes
  // it whether or not anything was loaded.
  ProgressRange loadRange(progress, 0.0, 0.5);
  if (!data.paperTexture || data.strokeCache.HasChanged(params, CVpt)) {
    try {
      LoadPaperTexture(paper, data.paperTexture, abort, progress ? &loadRange : nullptr);
    } catch (const paper_texture_file_exception&) {
    }
  }
  if (data.paperTexture) {
    std::shared_ptr<Image<unsigned char>> canvas;
    // The scale percentage becomes a factor, so 150 gives 1.5. It is read from sized, whereas the
    // choice of paper comes from params.
    data.canvasScale =
        PrepareCanvasTexture(data.paperTexture, canvas, double(PercentParameter(sized, CVcs)) * 0.01, context.filterRect,
                             context.scale);
    // The pixel buffer is moved, not copied, into the single-channel image. With no canvas the old
    // one is dropped, so an earlier paper cannot linger.
    if (canvas)
      data.canvasTexture = std::make_shared<SingleChannelImage<unsigned char>>(std::move(canvas->buffer));
    else
      data.canvasTexture.reset();
  } else {
    data.canvasTexture.reset();
  }
  if (progress) progress->SetProgress(1.0);
}

}  // namespace

// Runs the whole set-up once, checking for an abort at the start and before each mask layer, and
// passing the tester on to the longer steps.
template <typename T>
void WatercolorSetupTask<T>::RunOneOff(DauberyPipelineData<T>& base) {
  MediumSetupRun<WatercolorTraits, T> run(*this->context, base,
                                                                "watercolour set-up without its pipeline data");
  const RenderContext<T>& context = run.context;
  WatercolorPipelineData<T>& data = run.data;
  AbortTester& abort = run.abort;
  const ParameterMap& params = run.params;
  const StrokeSettings& settings = run.settings;

  BrushSetupProgress progress(this->progressSink.get());
  abort.ThrowIfAborted();
  EnsureBrushTextures(data.brushTextures, WatercolorBrushFiles(), "watercolour brushes did not load",
                      progress.brushes);
  // Stands before the early return because the canvas depends on the render scale and filter
  // rectangle, which matter even when the strokes are kept.
  PrepareWatercolorPaper(data, params, run.sized, context, &abort, &progress.paper);

  if (!run.StrokesToBuild()) return;

  const Rect& workRect = settings.workRect;
  const float b = settings.workBrushSize;
  const int seed = settings.seed;
  const float sigma = float(double(b) * settings.smoothingFactor);
  const WatercolorFeatureImages features = BuildWatercolorFeatures(data, workRect, sigma, &abort, &progress.features);

  auto renderer = std::make_shared<WatercolorStrokeRenderer<T, unsigned char>>();
  // The renderer is new for each build, so no strokes of an earlier build are mixed in.
  data.strokeRenderer = renderer;
  renderer->brushTextures = data.brushTextures;

  const int64_t documentWidth = int64_t(settings.documentRect.right) - settings.documentRect.left;
  const int64_t workWidth = int64_t(workRect.right) - workRect.left;
  // Five document pixels expressed in working pixels: a document 4000 wide worked at 1000 gives
  // 1.25. An empty width on either side falls back to 5 and avoids the division.
  const float smallest =
      documentWidth > 0 && workWidth > 0 ? 5.0f / (float(documentWidth) / float(workWidth)) : 5.0f;
  const float variation = float(GetIntParameter(params, COcv)) / 100.0f;
  const float coverage = float(PercentParameter(params, PTco)) / 100.0f;
  const int length = PercentParameter(params, PTma);
  const double fraction = double(settings.brushFraction);
  // Bound only after BuildWatercolorFeatures, which fills the feature images in data.
  const Image<unsigned char>& colour = *data.smoothedImage;
  // The unblurred picture, premultiplied like the colour image, for the
  // narrow strokes over eyes and other fine detail.
  const Image<unsigned char> sharp = WatercolorDetailColour(UnblurredTwin(*data.workingImage, colour));

  // Shared by the picture and the mask layers. It captures by reference but writes only to out and
  // sink, so it can run beside the other stroke build.
  auto edgeStrokes = [&](std::vector<CurveStroke>& out, int percent, float edgeVariation, float width,
                         ProgressUpdateSink& sink) {
    // The length factor runs from 2.25 at 0 percent to 3.0 at 100, and the brush fraction lowers
    // the next value from 0.8 at 0 to 0.6 at 1.
    PaintEdgeStrokes<unsigned char> edges(colour, *data.luminanceField, *data.detailMap, *data.orientationStrength,
                                          0.1, 0.5, 1.0, 3.0 * (0.75 + 0.0025 * percent),
                                          0.8 - 0.20000000000000007 * fraction, 0.75, edgeVariation, seed);
    edges.GenerateStrokes(out, width, &abort, &sink, kEdgeMinimumWidth, kEdgeMinimumPoints);
    // An edge stroke as wide as the brush would lay the blurred colour over
    // the eye it outlines.
    NarrowWatercolorEdgeStrokes(out, colour, sharp, smallest);
  };

  // The two builds fill different lists and only read the features, so neither needs the other's
  // result. Both have to finish before the layers are started.
  BuildSideBySide(
      [&] {
        NullProgressSink silent;
        // Edges use 0.7 of the brush width and 0.6 of the variation: a brush of 20 gives edges 14
        // wide.
        edgeStrokes(renderer->edgeStrokes, length, 0.6f * variation, 0.7f * b, silent);
        // Equal counts keep their traced order, so every platform paints alike.
        std::stable_sort(renderer->edgeStrokes.begin(), renderer->edgeStrokes.end(), CurveStrokeHasMorePoints);
      },
      [&] {
        // Full coverage lowers the 0.3 term to 0.2, and the length factor runs from 0.75 at 0
        // percent to 3.0 at 100.
        GenerateWatercolorStrokes<T>(renderer->watercolorStrokes, b, smallest, features, settings, coverage,
                                     0.3 - 0.1 * double(coverage), kColorTolerance,
                                     3.0f * (0.25f + 0.0075f * float(length)), variation, &abort, nullptr, &sharp);
      });
  progress.background.SetProgress(1.0);

  const int n = std::clamp(data.maskLayers.layerCount, 0, MaskLayerSet::kSlotCount);
  // One list is made for each layer, active or not, so a list's index is the layer's index and a
  // skipped layer simply has no strokes.
  renderer->layerStrokes.assign(size_t(n), {});
  renderer->layerEdgeStrokes.assign(size_t(n), {});
  for (int i = 0; i < n; ++i) {
    abort.ThrowIfAborted();
    if (!data.maskLayers.IsLayerActive(i)) continue;
    // Each layer owns an equal share of the range: with four layers, the second reports from 0.25
    // to 0.5.
    ProgressRange area(&progress.areas, double(i) / n, double(i + 1) / n);
    const LayerParameters values = data.maskLayers.GetLayerParameters(i);
    // Relative values held to their sliders, so no negative size, coverage
    // or variation reaches the strokes.
    const float s = float(RelativePercent(VariantToInt(values.GetValue(BEsi))));
    const float areaVariation =
        AdjustFractionByRelative(variation, float(RelativePercent(VariantToInt(values.GetValue(BEcv)))) * 0.01f) *
        0.6f;
    const int areaLength = AdjustPercentByRelative(length, VariantToInt(values.GetValue(BEbl)));
    const float areaCoverage =
        AdjustFractionByRelative(coverage, float(RelativePercent(VariantToInt(values.GetValue(BEco)))) * 0.01f);
    // The relative size runs from 5 at -100 to twice the brush at 100. With b = 20, values of
    // -100, 0 and 100 give 5, 22.5 and 40.
    const float size = 5.0f + (s * 0.01f + 1.0f) * 0.5f * (2.0f * b - 5.0f);
    BuildSideBySide(
        [&] {
          GenerateWatercolorStrokes<T>(renderer->layerStrokes[size_t(i)], size, smallest, features, settings,
                                       areaCoverage, 0.3 - 0.1 * double(areaCoverage), kColorTolerance,
                                       3.0f * (0.25f + 0.0075f * float(areaLength)), areaVariation, &abort, nullptr,
                                       &sharp);
        },
        [&] {
          // Neither build reports its own progress; the layer's share is completed in one step
          // once both are done.
          NullProgressSink silent;
          edgeStrokes(renderer->layerEdgeStrokes[size_t(i)], areaLength, areaVariation,
                      (s * 0.01f + 1.0f) * 0.7f * b, silent);
        });
    area.SetProgress(1.0);
  }

  // Stored last, so a run stopped by an abort does not record its parameters as built.
  data.strokeCache.Store(params, context.scale);
}

// The templates are defined in this file, so the two supported depths are instantiated here.
template class WatercolorSetupTask<unsigned char>;
template class WatercolorSetupTask<unsigned short>;
