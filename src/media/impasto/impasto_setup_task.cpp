/*
 * Prepares everything the impasto renderer draws from, before painting starts. RunOneOff loads the
 * brushes, then BuildImpastoStrokes derives feature images from the working image and turns them
 * into lists of fill dabs, traced strokes and edge strokes, first for the background and then for
 * each active mask layer. The feature images and the new renderer are shared through the pipeline
 * data, and the stroke cache is stored last as the mark of a finished build. The colours the
 * strokes pick up are prepared after that, because they need the finished lists.
 */
#include "media/impasto/impasto_setup_task.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "masks/mask_layer_set.h"
#include "media/common/medium_parameters.h"
#include "media/common/medium_setup_run.h"
#include "media/common/medium_stroke_settings.h"
#include "media/common/medium_tile_task.h"
#include "media/common/premultiplied_copy.h"
#include "media/impasto/impasto_stroke_renderer.h"
#include "media/impasto/impasto_tracer.h"
#include "media/impasto/impasto_traits.h"
#include "paint/analysis/blur.h"
#include "paint/toolkit/brush_texture.h"
#include "paint/toolkit/edge_strokes.h"
#include "paint/toolkit/feature_fields.h"
#include "paint/toolkit/fill_strokes.h"
#include "paint/toolkit/pixel_values.h"
#include "paint/toolkit/relative_amount.h"
#include "paint/toolkit/stroke_detail_maps.h"
#include "params/four_char_code.h"
#include "params/process_task.h"

using namespace Code;

namespace {

// The renderer's three passes read slot 0 for fill dabs, slot 1 for traced strokes and slot 2 for
// edge strokes, so this cannot drop below three without changing them too.
constexpr int kBrushSlots = 3;
constexpr float kDetailThreshold = 0.95f;
// Single precision just below 0.1: part of the fill strokes' spacing.
constexpr double kSpacingPerCoverage = 0.09999996423721313;
constexpr double kSpacingBase = 0.85;
constexpr float kEdgeMinimumWidth = 4.0f;
constexpr int kEdgeMinimumPoints = 2;

// The feature images of one build over workRect, held by data as well. The
// stroke orientation comes from the smoothed copy, so the traced strokes
// follow the picture's larger forms rather than its grain.
template <typename Data>
BrushFeatureImages BuildImpastoFeatures(Data& data, const Rect& workRect, float sigma, AbortTester* abort,
                                        ProgressUpdateSink* progress) {
  // Tested before any image in data is replaced, so this exception leaves the feature images of an
  // earlier build as they were.
  if (!data.workingImage) throw RenderException("impasto set-up without a working image");
  BrushFeatureImages f;
  // Each chained assignment makes data and the result share one image, so whatever the steps below
  // write in place is seen through both.
  data.smoothedImage = f.smoothed = std::make_shared<Image<unsigned char>>(data.workingImage->format, workRect);
  data.luminanceField = f.luminance = std::make_shared<SingleChannelImage<unsigned short>>(workRect);
  data.detailMap = f.detail = std::make_shared<SingleChannelImage<unsigned char>>(workRect);
  data.orientationStrength = f.strength = std::make_shared<SingleChannelImage<float>>(workRect);
  data.orientationX = f.orientationX = std::make_shared<SingleChannelImage<float>>(workRect);
  data.orientationY = f.orientationY = std::make_shared<SingleChannelImage<float>>(workRect);

  NullProgressSink silent;
  // The progress ranges below need a parent sink, so null is replaced by a silent one that lives
  // until the function returns.
  if (!progress) progress = &silent;
  Image<unsigned char>& smoothed = *f.smoothed;
  // The blur works in place, so it gets a copy: workingImage has to stay sharp for FillDetailTwin,
  // which reads it later.
  CopyPremultiplied(*data.workingImage, smoothed);
  // A sigma of 0 leaves the plain copy, and the later steps then read unsmoothed colours.
  if (sigma != 0.0f)
    BlurImage<unsigned char>(smoothed, smoothed.GetRect(), sigma, sigma, 1, abort, progress, 0.0, 0.2);
  ComputeLuminance<unsigned char>(smoothed, *f.luminance, abort);
  ProgressRange edges(progress, 0.4, 0.6);
  ComputeColorEdgeStrength(smoothed, *f.strength, *f.orientationX, *f.orientationY, true, abort, &edges);
  {
    // The detail maps read the edge strength and direction as the edge step left them, so they
    // come before ComputeStrokeOrientation is handed the same three images. The scratch maps are
    // freed at the end of this block.
    StrokeDetailMaps scratch;
    ProgressRange details(progress, 0.8, 0.9);
    BuildStrokeDetailMaps(scratch, *f.detail, *f.strength, *f.orientationX, *f.orientationY, kDetailThreshold, true,
                          abort, &details);
  }
  ProgressRange orientation(progress, 0.9, 1.0);
  ComputeStrokeOrientation(smoothed, *f.strength, *f.orientationX, *f.orientationY, 2.0f * sigma, abort, &orientation);
  return f;
}

// What one layer's strokes are made from.
struct LayerStrokeValues {
  float size;          // brush size, working pixels
  float coverage;      // c
  float curvature;     // k
  float lengthFactor;  // L
  float colorJitter;   // j
};

// Edge strokes offset 0.8 - 0.2 f from the edge, at least 4 pixels wide.
void TraceEdgeStrokes(const BrushFeatureImages& f, const LayerStrokeValues& v, float brushFraction, int seed,
                      std::vector<CurveStroke>& out, AbortTester* abort, ProgressUpdateSink* progress) {
  PaintEdgeStrokes<unsigned char> edges(*f.smoothed, *f.luminance, *f.detail, *f.strength, 0.05, 0.5, 0.5,
                                        3.0 * double(v.lengthFactor), 0.8 - 0.2 * double(brushFraction), 0.75,
                                        v.colorJitter, seed);
  edges.GenerateStrokes(out, std::max(kEdgeMinimumWidth, v.size), abort, progress, kEdgeMinimumWidth,
                        kEdgeMinimumPoints);
}

// Grows slightly with coverage: 0 gives 0.85, 0.5 gives about 0.895 and 1 gives just under 0.95.
double FillSpacing(float coverage) { return kSpacingPerCoverage * double(coverage) + kSpacingBase; }

// The fill dabs of one layer, narrowed over detail in the sharp colour, and
// the narrowed ones, which follow the broad ones, moved to detail.
template <typename T>
void GenerateImpastoFills(std::vector<BrushDab>& fill, std::vector<BrushDab>& detail, float size,
                          const FillStrokeFields& fields, int seed, float coverage, float minimumSize,
                          float lengthFactor, float colorJitter, const Image<unsigned char>* sharp,
                          AbortTester* abort, ProgressUpdateSink* progress) {
  // The returned count is the border between broad and narrowed dabs in the one list. After the
  // split, the renderer paints what stays in fill under the strokes and what went to detail over
  // them.
  const size_t broad =
      GenerateFillStrokes<T>(fill, size, fields, seed, FillSpacing(coverage), minimumSize, 3.0 * double(lengthFactor),
                             colorJitter, abort, progress, sharp, FillStrokeReach::kAhead, JitterColor,
                             DetailTrace::kSharpWithin);
  SplitDetail(fill, broad, detail);
}

}  // namespace

std::shared_ptr<TextureList> LoadImpastoBrushes(ProgressUpdateSink& progress) {
  return LoadBrushTable(ImpastoBrushFiles(), progress, kBrushSlots);
}

namespace {

// The features and every stroke list of one build into a new renderer.
template <typename T>
void BuildImpastoStrokes(MediumSetupRun<ImpastoTraits, T>& run, BrushSetupProgress& progress) {
  const RenderContext<T>& context = run.context;
  ImpastoPipelineData<T>& data = run.data;
  const StrokeSettings& settings = run.settings;
  AbortTester& abort = run.abort;
  const Rect& workRect = settings.workRect;
  const float s = settings.workBrushSize;
  // In working pixels: a working brush of 20 with a smoothing factor of 0.5 gives a sigma of 10.
  const float sigma = float(double(s) * settings.smoothingFactor);
  const BrushFeatureImages features = BuildImpastoFeatures(data, workRect, sigma, &abort, &progress.features);

  auto renderer = std::make_shared<ImpastoStrokeRenderer<T, unsigned char>>();
  // data holds the renderer before its lists are filled, so after an interrupted build a non-null
  // pointer does not mean complete strokes; only the stroke cache tells that.
  data.strokeRenderer = renderer;
  renderer->brushTextures = data.brushTextures;

  // Widened before subtracting, because the difference of two 32-bit edges can exceed 32 bits.
  const int64_t documentWidth = int64_t(settings.documentRect.right) - settings.documentRect.left;
  const int64_t workWidth = int64_t(workRect.right) - workRect.left;
  // Scales the minimum size from document to working pixels: 4 in a document 4000 wide becomes 1
  // at a working width of 1000. An empty document width keeps the size and avoids dividing by
  // zero.
  const float m = documentWidth > 0 ? float(double(settings.minBrushSize) * double(workWidth) / double(documentWidth))
                                    : settings.minBrushSize;
  const int strokeLength = PercentParameter(run.sized, PTma);
  const float c = float(PercentParameter(run.params, PTco)) * 0.01f;
  const float v = float(PercentParameter(run.params, COcv)) * 0.01f;
  const float f = settings.brushFraction;
  const float k = settings.ImpastoCurvature();
  const int seed = settings.seed;
  const FillStrokeFields fields = features.Fields();
  // Kept in a local for the whole build, since the closures and the area loop pass on its bare
  // pointer.
  const auto sharp = FillDetailTwin(*data.workingImage, features, ImpastoTraits::kFillNarrowsOverDetail);

  // A length of 50 percent gives 50 * 0.008 + 0.2 = 0.6, and a length of 0 still leaves 0.2. The
  // square root lifts small variations: v = 0.25 gives a jitter of 0.25, half of what v = 1 gives.
  const LayerStrokeValues back{s, c, k, float(strokeLength) * 0.008f + 0.2f, std::sqrt(v) * 0.5f};
  // The fill strokes, the traced strokes and the edge walk side by side.
  BuildSideBySide(
      [&] {
        // Each closure writes only its own lists and reads features that are complete by now; a
        // shared write added here would be a data race. None reports progress, so the background's
        // jumps to 1 afterwards.
        GenerateImpastoFills<T>(renderer->fillStrokes, renderer->detailStrokes, s, fields, seed, c, m,
                                back.lengthFactor, back.colorJitter, sharp.get(), &abort, nullptr);
      },
      [&] {
        // The tracer takes its sink by reference, so silence needs an object here where the other
        // two closures pass null.
        NullProgressSink silent;
        TraceImpastoStrokes<T>(renderer->impastoStrokes, s, context, fields, settings, c, k, m, back.lengthFactor,
                               back.colorJitter, silent, sharp.get());
      },
      [&] { TraceEdgeStrokes(features, back, f, seed, renderer->edgeStrokes, &abort, nullptr); });
  progress.background.SetProgress(1.0);

  const int n = std::clamp(data.maskLayers.layerCount, 0, MaskLayerSet::kSlotCount);
  // Every layer gets an entry, active or not, so index i stays the layer's number and an inactive
  // layer simply has empty lists.
  renderer->layerFillStrokes.assign(size_t(n), {});
  renderer->layerImpastoStrokes.assign(size_t(n), {});
  renderer->layerEdgeStrokes.assign(size_t(n), {});
  renderer->layerDetailStrokes.assign(size_t(n), {});
  for (int i = 0; i < n; ++i) {
    if (!data.maskLayers.IsLayerActive(i)) continue;
    ProgressRange area(&progress.areas, double(i) / n, double(i + 1) / n);
    ProgressRange areaFills(&area, 0.0, 0.5);
    ProgressRange areaTraced(&area, 0.5, 0.8);
    ProgressRange areaEdges(&area, 0.8, 1.0);
    const LayerParameters values = data.maskLayers.GetLayerParameters(i);
    const float vi = AdjustFractionByRelative(v, values.GetRelativeAmount(BEcv));
    const int li = AdjustPercentByRelative(strokeLength, RelativePercent(VariantToInt(values.GetValue(BEbl))));
    // With s = 10, a relative size of -1 gives 1, 0 gives 10.5 and 1 gives 20, so the smallest
    // brush is one working pixel. The other values shift the background's by the area's own
    // relative amounts.
    const LayerStrokeValues a{(values.GetRelativeAmount(BEsi) + 1.0f) * 0.5f * (2.0f * s - 1.0f) + 1.0f,
                              AdjustFractionByRelative(c, values.GetRelativeAmount(BEco)),
                              AdjustFractionByRelative(k, values.GetRelativeAmount(BEcu)), float(li) * 0.008f + 0.2f,
                              std::sqrt(vi) * 0.5f};
    // Areas reuse the background's fields, seed, minimum size and sharp image, so only the values
    // in a set their strokes apart.
    GenerateImpastoFills<T>(renderer->layerFillStrokes[size_t(i)], renderer->layerDetailStrokes[size_t(i)], a.size,
                            fields, seed, a.coverage, m, a.lengthFactor, a.colorJitter, sharp.get(), &abort,
                            &areaFills);
    TraceImpastoStrokes<T>(renderer->layerImpastoStrokes[size_t(i)], a.size, context, fields, settings, a.coverage,
                           a.curvature, m, a.lengthFactor, a.colorJitter, areaTraced, sharp.get());
    TraceEdgeStrokes(features, a, f, seed, renderer->layerEdgeStrokes[size_t(i)], &abort, &areaEdges);
  }

  // Has to stay the last step: an exception above skips it, so a partial build is not recorded as
  // finished.
  data.strokeCache.Store(run.params, context.scale);
}

}  // namespace

template <typename T>
void ImpastoSetupTask<T>::RunOneOff(DauberyPipelineData<T>& base) {
  MediumSetupRun<ImpastoTraits, T> run(*this->context, base, "impasto set-up without impasto pipeline data");
  BrushSetupProgress progress(this->progressSink.get());
  // Goes before the strokes, because the build hands data.brushTextures to the new renderer, which
  // throws when it has none.
  EnsureBrushTextures(run.data.brushTextures, ImpastoBrushFiles(), "impasto brushes did not load", progress.brushes,
                      kBrushSlots);
  run.PaperBesideStrokes(progress.paper, [&] { BuildImpastoStrokes(run, progress); });
  // Every render its own pickups, whether or not the strokes were built anew.
  if (run.data.strokeRenderer) run.data.strokeRenderer->PreparePickups(*this->context, run.settings, run.data);
}

template class ImpastoSetupTask<unsigned char>;
template class ImpastoSetupTask<unsigned short>;
