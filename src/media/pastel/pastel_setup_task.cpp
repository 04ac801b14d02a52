#include "media/pastel/pastel_setup_task.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "filter/four_char_code.h"
#include "masks/mask_layer_set.h"
#include "media/common/medium_parameters.h"
#include "media/common/medium_stroke_settings.h"
#include "media/common/medium_tile_task.h"
#include "media/pastel/pastel_brushes.h"
#include "media/pastel/pastel_stroke_renderer.h"
#include "paint/analysis/blur.h"
#include "paint/toolkit/brush_texture.h"
#include "paint/toolkit/canvas_texture.h"
#include "paint/toolkit/edge_strokes.h"
#include "paint/toolkit/feature_fields.h"
#include "paint/toolkit/fill_strokes.h"
#include "paint/toolkit/pixel_values.h"
#include "paint/toolkit/relative_amount.h"
#include "paint/toolkit/stroke_detail_maps.h"
#include "render/stages/media_pipeline_data.h"

using namespace Code;

namespace {

constexpr float kDetailThreshold = 0.95f;
constexpr float kEdgeMinimumWidth = 4.0f;
constexpr int kBackgroundEdgePoints = 3;
constexpr int kAreaEdgePoints = 2;

class SilentProgress : public ProgressUpdateSink {
 public:
  void SetProgress(double) override {}
};

// Stroke length factor of a stroke-length percentage.
double StrokeLength(int percent) { return (double(percent) * 0.008 + 0.2) * 3.0; }

template <typename T>
void BuildFeatures(PastelPipelineData<T>& data, const Rect& workRect, float sigma, AbortTester& abort,
                   ProgressUpdateSink& progress) {
  if (!data.workingImage) throw RenderException("pastel set-up without a working image");
  const Image<unsigned char>& working = *data.workingImage;
  data.smoothedImage = std::make_shared<Image<unsigned char>>(working.format, workRect);
  data.luminanceField = std::make_shared<SingleChannelImage<unsigned short>>(workRect);
  data.orientationStrength = std::make_shared<SingleChannelImage<float>>(workRect);
  data.detailMap = std::make_shared<SingleChannelImage<unsigned char>>(workRect);
  data.orientationX = std::make_shared<SingleChannelImage<float>>(workRect);
  data.orientationY = std::make_shared<SingleChannelImage<float>>(workRect);
  Image<unsigned char>& smoothed = *data.smoothedImage;
  SingleChannelImage<float>& strength = *data.orientationStrength;

  smoothed.CopyFrom(working);
  PremultiplyImage(smoothed);
  if (sigma != 0.0f) BlurImage<unsigned char>(smoothed, workRect, sigma, sigma, 1, &abort, &progress, 0.0, 0.2);
  ComputeLuminance<unsigned char>(smoothed, *data.luminanceField, &abort);
  ProgressRange edges(&progress, 0.4, 0.6);
  ComputeColorEdgeStrength(smoothed, strength, *data.orientationX, *data.orientationY, true, &abort, &edges);
  {
    StrokeDetailMaps scratch;
    ProgressRange details(&progress, 0.8, 0.9);
    BuildStrokeDetailMaps(scratch, *data.detailMap, strength, *data.orientationX, *data.orientationY,
                          kDetailThreshold, true, abort, details);
  }
  ProgressRange orientation(&progress, 0.9, 1.0);
  ComputeStrokeOrientation(working, strength, *data.orientationX, *data.orientationY, 2.0f * sigma, &abort,
                           &orientation);
}

// The edge strokes of one layer; offset 0.4 - 0.1 b from the edge.
template <typename T>
void TraceEdgeStrokes(const PastelPipelineData<T>& data, std::vector<CurveStroke>& out, double length,
                      float brushFraction, float width, float colorVariation, int minimumPoints, int seed,
                      AbortTester& abort, ProgressUpdateSink& progress) {
  PaintEdgeStrokes<unsigned char> edges(*data.smoothedImage, *data.luminanceField, *data.detailMap,
                                        *data.orientationStrength, 0.05, 0.5, 0.0, length,
                                        0.4 - 0.1 * double(brushFraction), 0.75, colorVariation, seed);
  edges.GenerateStrokes(out, width, abort, progress, kEdgeMinimumWidth, minimumPoints);
}

}  // namespace

template <typename T>
void PastelSetupTask<T>::RunOneOff(DauberyPipelineData<T>& base) {
  const RenderContext<T>& context = *this->context;
  auto* pastelData = dynamic_cast<PastelPipelineData<T>*>(&base);
  if (!pastelData) throw RenderException("pastel set-up without pastel pipeline data");
  PastelPipelineData<T>& data = *pastelData;
  DummyAbortTester noAbort;
  AbortTester& abort = context.abortTester ? *context.abortTester : noAbort;
  abort.ThrowIfAborted();

  // The tile tasks read their geometry through the same bounded map.
  const ParameterMap& params = *context.parameters;
  const ParameterMap sized = BoundedSizeParameters(params);
  StrokeSettings settings;
  SetupPastelStrokeSettings(settings, sized, context, data.canvasEnabled, context.scale);

  SilentProgress silent;
  ProgressUpdateSink& sink = this->progressSink ? *this->progressSink : silent;
  ProgressRange brushRange(&sink, 0.0, 0.05);
  ProgressRange paperRange(&sink, 0.05, 0.1);
  ProgressRange featureRange(&sink, 0.1, 0.2);
  ProgressRange backgroundRange(&sink, 0.2, 0.6);
  ProgressRange areaRange(&sink, 0.6, 1.0);

  if (!data.brushTextures) {
    try {
      data.brushTextures = LoadPastelBrushes(brushRange);
    } catch (...) {
      data.brushTextures.reset();
      throw RenderException("pastel brushes did not load");
    }
  }

  const int paper = GetIntParameter(params, CVpt);
  if (paper != CVp0) {
    ProgressRange loadRange(&paperRange, 0.0, 0.5);
    if (!data.paperTexture || data.strokeCache.HasChanged(params, CVpt)) {
      // The loader empties the holder first: a paper that fails shows no
      // paper at all, never the one of an earlier choice.
      try {
        LoadPaperTexture(paper, data.paperTexture, &abort, &loadRange);
      } catch (const paper_texture_file_exception&) {
      }
    }
    if (data.paperTexture) {
      std::shared_ptr<Image<unsigned char>> canvas;
      data.canvasScale = PrepareCanvasTexture<T>(data.paperTexture, canvas,
                                                 double(PercentParameter(sized, CVcs)) * 0.01, context);
      data.mediumCanvasTexture =
          canvas ? std::make_shared<SingleChannelImage<unsigned char>>(std::move(canvas->buffer)) : nullptr;
    } else {
      data.mediumCanvasTexture.reset();
    }
    paperRange.SetProgress(1.0);
  }

  if (data.strokeCache.Matches(params)) return;
  data.strokeCache.Invalidate();

  const Rect& workRect = settings.workRect;
  const float w = settings.workBrushSize;
  const float b = settings.brushFraction;
  const int seed = settings.seed;
  BuildFeatures(data, workRect, float(double(w) * settings.smoothingFactor), abort, featureRange);

  auto renderer = std::make_shared<PastelStrokeRenderer<T, unsigned char>>();
  data.strokeRenderer = renderer;
  renderer->brushTextures = data.brushTextures;

  const int64_t documentWidth = int64_t(settings.documentRect.right) - settings.documentRect.left;
  const int64_t workWidth = int64_t(workRect.right) - workRect.left;
  const float m = documentWidth > 0 && workWidth > 0
                      ? float(double(settings.minBrushSize) / (double(documentWidth) / double(workWidth)))
                      : settings.minBrushSize;
  const int strokeLength = PercentParameter(sized, PTma);
  const double L = StrokeLength(strokeLength);
  const float v = float(GetIntParameter(params, COcv)) * 0.01f;
  // PTth spaces the fill strokes, so it is held to its slider too.
  const float p = float(PercentParameter(params, PTth)) * 0.01f;
  const FillStrokeFields fields{data.smoothedImage.get(), data.orientationStrength.get(), nullptr,
                                data.detailMap.get(),     data.luminanceField.get(),      data.orientationX.get(),
                                data.orientationY.get()};
  // The fill strokes read only the abort tester of the context.
  RenderContext<T>& strokeContext = const_cast<RenderContext<T>&>(context);

  ProgressRange backgroundEdges(&backgroundRange, 0.0, 0.4);
  ProgressRange backgroundFills(&backgroundRange, 0.6, 1.0);
  TraceEdgeStrokes(data, renderer->edgeStrokes, L, b, 0.5f * w, 0.5f * v, kBackgroundEdgePoints, seed, abort,
                   backgroundEdges);
  GenerateFillStrokes<T>(renderer->fillStrokes, w, strokeContext, fields, seed, PastelSpacingFactor(p), m, L,
                         0.5f * v, backgroundFills);

  const int n = std::clamp(data.maskLayers.layerCount, 0, MaskLayerSet::kSlotCount);
  renderer->layerFillStrokes.assign(size_t(n), {});
  renderer->layerEdgeStrokes.assign(size_t(n), {});
  for (int i = 0; i < n; ++i) {
    if (!data.maskLayers.IsLayerActive(i)) continue;
    ProgressRange area(&areaRange, double(i) / n, double(i + 1) / n);
    ProgressRange areaFills(&area, 0.0, 0.5);
    ProgressRange areaEdges(&area, 0.5, 1.0);
    const LayerParameters values = data.maskLayers.GetLayerParameters(i);
    const float s = values.GetRelativeAmount(BEsi);
    const float vi = AdjustFractionByRelative(v, values.GetRelativeAmount(BEcv));
    const float pi = AdjustFractionByRelative(p, values.GetRelativeAmount(BEbt));
    const double Li =
        StrokeLength(AdjustPercentByRelative(strokeLength, RelativePercent(VariantToInt(values.GetValue(BEbl)))));
    const float fillSize = 1.0f + (1.0f + s) * (w - 0.5f);
    GenerateFillStrokes<T>(renderer->layerFillStrokes[size_t(i)], fillSize, strokeContext, fields, seed,
                           PastelSpacingFactor(pi), m, Li, 0.5f * vi, areaFills);
    TraceEdgeStrokes(data, renderer->layerEdgeStrokes[size_t(i)], Li, b, 0.5f * fillSize, 0.5f * vi,
                     kAreaEdgePoints, seed, abort, areaEdges);
  }

  data.strokeCache.Store(params, context.scale);
}

template class PastelSetupTask<unsigned char>;
template class PastelSetupTask<unsigned short>;
