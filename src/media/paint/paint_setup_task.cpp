#include "media/paint/paint_setup_task.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "filter/four_char_code.h"
#include "filter/process_task.h"
#include "masks/mask_layer_set.h"
#include "media/common/medium_parameters.h"
#include "media/common/medium_stroke_settings.h"
#include "media/common/medium_tile_task.h"
#include "media/paint/paint_stroke_renderer.h"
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

constexpr int kBrushGroups = 4;
constexpr int kBrushSlots = 2;
constexpr double kFillSpacing = 0.9;
constexpr float kEdgeMinimumWidth = 4.0f;
constexpr int kEdgeMinimumPoints = 2;

class SilentProgress : public ProgressUpdateSink {
 public:
  void SetProgress(double) override {}
};

// Stroke length factor of a stroke-length percentage.
double StrokeLength(int percent) { return (double(percent) * 0.009 + 0.1) * 3.0; }

// The feature images of one stroke build, all over the working rectangle.
struct PaintFeatures {
  WorkingImagePtr smoothed;
  WordFieldPtr luminance;
  FloatFieldPtr strength;
  ByteFieldPtr detail;
  FloatFieldPtr orientationX;
  FloatFieldPtr orientationY;

  FillStrokeFields Fields() const {
    return FillStrokeFields{smoothed.get(), strength.get(), nullptr, detail.get(),
                            luminance.get(), orientationX.get(), orientationY.get()};
  }
};

template <typename T>
PaintFeatures BuildFeatures(PaintPipelineData<T>& data, const Rect& workRect, float sigma, AbortTester& abort,
                            ProgressUpdateSink& progress) {
  if (!data.workingImage) throw RenderException("paint set-up without a working image");
  const Image<unsigned char>& working = *data.workingImage;
  PaintFeatures f;
  data.smoothedImage = f.smoothed = std::make_shared<Image<unsigned char>>(working.format, workRect);
  data.luminanceField = f.luminance = std::make_shared<SingleChannelImage<unsigned short>>(workRect);
  data.orientationStrength = f.strength = std::make_shared<SingleChannelImage<float>>(workRect);
  data.detailMap = f.detail = std::make_shared<SingleChannelImage<unsigned char>>(workRect);
  data.orientationX = f.orientationX = std::make_shared<SingleChannelImage<float>>(workRect);
  data.orientationY = f.orientationY = std::make_shared<SingleChannelImage<float>>(workRect);

  f.smoothed->CopyFrom(working);
  PremultiplyImage(*f.smoothed);
  if (sigma != 0.0f) BlurImage<unsigned char>(*f.smoothed, workRect, sigma, sigma, 1, &abort, &progress, 0.0, 0.2);
  ComputeLuminance<unsigned char>(*f.smoothed, *f.luminance, &abort);
  ProgressRange edges(&progress, 0.4, 0.6);
  ComputeColorEdgeStrength(*f.smoothed, *f.strength, *f.orientationX, *f.orientationY, true, &abort, &edges);
  {
    StrokeDetailMaps scratch;
    ProgressRange details(&progress, 0.8, 0.9);
    BuildStrokeDetailMaps(scratch, *f.detail, *f.strength, *f.orientationX, *f.orientationY, 0.9f, true, abort,
                          details);
  }
  ProgressRange orientation(&progress, 0.9, 1.0);
  ComputeStrokeOrientation(working, *f.strength, *f.orientationX, *f.orientationY, 2.0f * sigma, &abort,
                           &orientation);
  return f;
}

// What every stroke list of one build is made from.
struct StrokeInputs {
  const PaintFeatures& features;
  float workBrush;       // w
  float brushFraction;   // b
  float minimumSize;     // minBrushSize in working pixels
  double length;         // the background's stroke length factor
  float colorVariation;  // v
  int seed;
};

void TraceEdgeStrokes(const StrokeInputs& in, std::vector<CurveStroke>& out, float width, float colorVariation,
                      AbortTester& abort, ProgressUpdateSink& progress) {
  const PaintFeatures& f = in.features;
  PaintEdgeStrokes<unsigned char> edges(*f.smoothed, *f.luminance, *f.detail, *f.strength, 0.05, 0.5, 0.0, in.length,
                                        0.8 - 0.2 * double(in.brushFraction), 0.75, colorVariation, in.seed);
  edges.GenerateStrokes(out, width, abort, progress, kEdgeMinimumWidth, kEdgeMinimumPoints);
}

}  // namespace

const std::vector<BrushFileEntry>& PaintBrushFiles() {
  static const std::vector<BrushFileEntry> kFiles = {
      {1, 0, "PaintBrush1-00.png"}, {1, 0, "PaintBrush1-01.png"}, {1, 0, "PaintBrush1-02.png"},
      {1, 0, "PaintBrush1-03.png"}, {1, 1, "PaintBrush1-10.png"},
      {2, 0, "PaintBrush2-00.png"}, {2, 0, "PaintBrush2-01.png"}, {2, 1, "PaintBrush2-10.png"},
      {3, 0, "PaintBrush3-00.png"}, {3, 0, "PaintBrush3-01.png"}, {3, 1, "PaintBrush3-10.png"},
      {4, 0, "PaintBrush4-00.png"}, {4, 0, "PaintBrush4-01.png"}, {4, 0, "PaintBrush4-02.png"},
      {4, 0, "PaintBrush4-03.png"}, {4, 1, "PaintBrush1-10.png"},
  };
  return kFiles;
}

std::shared_ptr<TextureList> LoadBrushTable(const std::vector<BrushFileEntry>& table, ProgressUpdateSink& progress) {
  auto list = std::make_shared<TextureList>(kBrushGroups, kBrushSlots);
  progress.SetProgress(0.0);
  for (size_t i = 0; i < table.size(); ++i) {
    const BrushFileEntry& entry = table[i];
    ThrowForResult(list->GetBrush(entry.group - 1)->AddImageFile(QString::fromLatin1(entry.file), entry.slot));
    if (i + 1 == table.size() || table[i + 1].group != entry.group)
      progress.SetProgress(double(entry.group) / kBrushGroups);
  }
  return list;
}

template <typename T>
void PaintSetupTask<T>::RunOneOff(DauberyPipelineData<T>& base) {
  const RenderContext<T>& context = *this->context;
  auto* paintData = dynamic_cast<PaintPipelineData<T>*>(&base);
  if (!paintData) throw RenderException("paint set-up without paint pipeline data");
  PaintPipelineData<T>& data = *paintData;
  DummyAbortTester noAbort;
  AbortTester& abort = context.abortTester ? *context.abortTester : noAbort;
  abort.ThrowIfAborted();

  const ParameterMap& params = *context.parameters;
  const ParameterMap sized = BoundedSizeParameters(params);
  StrokeSettings settings;
  SetupPaintStrokeSettings(settings, sized, context, data.canvasEnabled, context.scale);

  SilentProgress silent;
  ProgressUpdateSink& sink = this->progressSink ? *this->progressSink : silent;
  ProgressRange brushRange(&sink, 0.0, 0.05);
  ProgressRange paperRange(&sink, 0.05, 0.1);
  ProgressRange featureRange(&sink, 0.1, 0.2);
  ProgressRange backgroundRange(&sink, 0.2, 0.6);
  ProgressRange areaRange(&sink, 0.6, 1.0);

  if (!data.brushTextures) {
    try {
      data.brushTextures = LoadBrushTable(PaintBrushFiles(), brushRange);
    } catch (...) {
      data.brushTextures.reset();
      throw RenderException("paint brushes did not load");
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
      if (canvas)
        data.mediumCanvasTexture = std::make_shared<SingleChannelImage<unsigned char>>(std::move(canvas->buffer));
      else
        data.mediumCanvasTexture.reset();
    } else {
      data.mediumCanvasTexture.reset();
    }
    paperRange.SetProgress(1.0);
  }

  if (data.strokeCache.Matches(params)) return;
  data.strokeCache.Invalidate();

  const Rect& workRect = settings.workRect;
  const float w = settings.workBrushSize;
  const float sigma = float(double(w) * settings.smoothingFactor);
  const PaintFeatures features = BuildFeatures(data, workRect, sigma, abort, featureRange);

  auto renderer = std::make_shared<PaintStrokeRenderer<T, unsigned char>>();
  data.strokeRenderer = renderer;
  renderer->brushTextures = data.brushTextures;

  const int64_t documentWidth = int64_t(settings.documentRect.right) - settings.documentRect.left;
  const int64_t workWidth = int64_t(workRect.right) - workRect.left;
  const int strokeLength = PercentParameter(sized, PTma);
  const float v = float(GetIntParameter(params, COcv)) * 0.01f;
  const StrokeInputs in{features,
                        w,
                        settings.brushFraction,
                        float(double(settings.minBrushSize) / (double(documentWidth) / double(workWidth))),
                        StrokeLength(strokeLength),
                        v,
                        settings.seed};
  const FillStrokeFields fields = features.Fields();
  // The fill strokes read only the abort tester of the context.
  RenderContext<T>& strokeContext = const_cast<RenderContext<T>&>(context);

  ProgressRange backgroundEdges(&backgroundRange, 0.0, 0.5);
  ProgressRange backgroundFills(&backgroundRange, 0.5, 1.0);
  TraceEdgeStrokes(in, renderer->edgeStrokes, 0.7f * w, 0.75f * v, abort, backgroundEdges);
  GenerateFillStrokes<T>(renderer->fillStrokes, w, strokeContext, fields, in.seed, kFillSpacing, in.minimumSize,
                         in.length, 0.75f * v, backgroundFills);

  const int n = std::clamp(data.maskLayers.layerCount, 0, MaskLayerSet::kSlotCount);
  renderer->layerFillStrokes.assign(size_t(n), {});
  renderer->layerEdgeStrokes.assign(size_t(n), {});
  for (int i = 0; i < n; ++i) {
    ProgressRange area(&areaRange, double(i) / n, double(i + 1) / n);
    ProgressRange areaFills(&area, 0.0, 0.5);
    ProgressRange areaEdges(&area, 0.5, 1.0);
    if (!data.maskLayers.IsLayerActive(i)) continue;
    const LayerParameters values = data.maskLayers.GetLayerParameters(i);
    const float size = float(RelativePercent(VariantToInt(values.GetValue(BEsi)))) / 100.0f;
    const float areaVariation = AdjustFractionByRelative(v, values.GetRelativeAmount(BEcv));
    const int areaLength =
        AdjustPercentByRelative(strokeLength, RelativePercent(VariantToInt(values.GetValue(BEbl))));
    GenerateFillStrokes<T>(renderer->layerFillStrokes[size_t(i)], 1.0f + (1.0f + size) * (w - 0.5f), strokeContext,
                           fields, in.seed, kFillSpacing, in.minimumSize, StrokeLength(areaLength),
                           0.75f * areaVariation, areaFills);
    TraceEdgeStrokes(in, renderer->layerEdgeStrokes[size_t(i)], (1.0f + size) * 0.7f * w, 0.375f * areaVariation,
                     abort, areaEdges);
  }

  data.strokeCache.Store(params, context.scale);
}

template class PaintSetupTask<unsigned char>;
template class PaintSetupTask<unsigned short>;
