/*
 * Turns the working image into the stroke lists that the paint renderer later draws tile by tile.
 * Brushes and paper are prepared first, then the feature images are built, and from these come the
 * background's fill, edge and detail strokes, followed by the same three lists for each active
 * mask area. Sizes here are in working pixels, so the lists hold for the whole picture rather than
 * one tile. The parameters are stored in the stroke cache last, once every list is complete.
 */
#include "media/paint/paint_setup_task.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "masks/mask_layer_set.h"
#include "media/common/brush_media_setup.h"
#include "media/common/medium_parameters.h"
#include "media/common/medium_setup_run.h"
#include "media/common/medium_stroke_settings.h"
#include "media/common/medium_tile_task.h"
#include "media/paint/paint_stroke_renderer.h"
#include "media/paint/paint_traits.h"
#include "paint/toolkit/brush_texture.h"
#include "paint/toolkit/fill_strokes.h"
#include "paint/toolkit/relative_amount.h"
#include "params/four_char_code.h"

using namespace Code;

namespace {

constexpr double kFillSpacing = 0.9;
constexpr float kDetailThreshold = 0.9f;
constexpr int kEdgeMinimumPoints = 2;

// Stroke length factor of a stroke-length percentage.
double StrokeLength(int percent) { return (double(percent) * 0.009 + 0.1) * 3.0; }

// The narrowing below which the fill strokes of a brush at this fraction of
// the largest add detail seeds: none up to 0.45, every stroke narrowed to
// below 0.65 from 0.6 on. Teeth, a lip line and a mouth's corners are a few
// working pixels, finer than the seed spacing of a bold brush; the strokes
// narrowed less than that cost more than they show.
float DetailSeedsBelow(double brushFraction) {
  // Between the two fractions the limit rises linearly: 0.525 gives t = 0.5, halfway from
  // kSharpDetailSmallest to 0.65. The clamp keeps t in 0..1 for fractions outside the range.
  constexpr double kFrom = 0.45, kFull = 0.6, kBelow = 0.65;
  const double t = std::clamp((brushFraction - kFrom) / (kFull - kFrom), 0.0, 1.0);
  return float(kSharpDetailSmallest + t * (kBelow - kSharpDetailSmallest));
}

// What every stroke list of one build is made from.
struct StrokeInputs {
  // Held by reference, so the feature images must outlive this struct.
  const BrushFeatureImages& features;
  float workBrush;       // w
  float brushFraction;   // b
  float minimumSize;     // minBrushSize in working pixels
  double length;         // the background's stroke length factor
  float colorVariation;  // v
  int seed;
};

// Offset 0.8 - 0.2 b from the edge.
void TraceEdgeStrokes(const StrokeInputs& in, std::vector<CurveStroke>& out, float width, float colorVariation,
                      AbortTester* abort, ProgressUpdateSink* progress) {
  // The offset shrinks as the brush grows: b = 0.5 gives 0.7, b = 1 gives 0.6.
  const EdgeStrokeValues values{in.length, 0.8 - 0.2 * double(in.brushFraction), width, colorVariation,
                                kEdgeMinimumPoints, in.seed, JitterColorInFamily};
  TraceBrushEdgeStrokes(in.features, values, out, abort, progress);
}

}  // namespace

template <typename T>
void PaintSetupTask<T>::RunOneOff(DauberyPipelineData<T>& base) {
  MediumSetupRun<PaintTraits, T> run(*this->context, base, "paint set-up without paint pipeline data");
  const RenderContext<T>& context = run.context;
  PaintPipelineData<T>& data = run.data;
  const StrokeSettings& settings = run.settings;
  AbortTester& abort = run.abort;

  BrushSetupProgress progress(this->progressSink.get());
  // Called on every run, ahead of the early return, because the paper has to be scaled even when
  // the existing strokes can stay.
  if (!run.PrepareBrushesAndPaper(data.brushTextures, PaintBrushFiles(), "paint brushes did not load",
                                  progress.brushes, progress.paper))
    return;

  const Rect& workRect = settings.workRect;
  const float w = settings.workBrushSize;
  const float sigma = float(double(w) * settings.smoothingFactor);
  const BrushFeatureImages features = BuildBrushFeatures(
      data, workRect, sigma, kDetailThreshold, "paint set-up without a working image", &abort, &progress.features);

  // The new renderer is placed in the pipeline data while its lists are still empty, so it must
  // not be read before this run has finished.
  auto renderer = std::make_shared<PaintStrokeRenderer<T, unsigned char>>();
  data.strokeRenderer = renderer;
  renderer->brushTextures = data.brushTextures;

  const int64_t documentWidth = int64_t(settings.documentRect.right) - settings.documentRect.left;
  const int64_t workWidth = int64_t(workRect.right) - workRect.left;
  const int strokeLength = PercentParameter(run.sized, PTma);
  const float v = float(GetIntParameter(run.params, COcv)) * 0.01f;
  // minBrushSize is in document pixels and is divided by document width over working width: 8 in a
  // 4000 pixel document worked at 1000 becomes 2.
  const StrokeInputs in{features,
                        w,
                        settings.brushFraction,
                        float(double(settings.minBrushSize) / (double(documentWidth) / double(workWidth))),
                        StrokeLength(strokeLength),
                        v,
                        settings.seed};
  const FillStrokeFields fields = features.Fields();
  const auto sharp = FillDetailTwin(*data.workingImage, features, PaintTraits::kFillNarrowsOverDetail);

  // Written by the fill builder alone and read after both builders are done; the two otherwise
  // fill separate lists.
  size_t broad = 0;
  BuildSideBySide([&] { TraceEdgeStrokes(in, renderer->edgeStrokes, 0.7f * w, 0.75f * v, &abort, nullptr); },
                  [&] {
                    broad = GenerateFillStrokes<T>(renderer->fillStrokes, w, fields, in.seed, kFillSpacing,
                                                   in.minimumSize, in.length, 0.75f * v, &abort, nullptr, sharp.get(),
                                                   FillStrokeReach::kAhead, JitterColorInFamily, DetailTrace::kSharpWithin,
                                                   DetailSeedsBelow(double(in.brushFraction)));
                  });
  // Narrowed dabs get a list of their own because the renderer paints them after the edge strokes,
  // which would otherwise cover them.
  SplitDetail(renderer->fillStrokes, broad, renderer->detailStrokes);
  progress.background.SetProgress(1.0);

  // Each layer slot gets an entry, even an inactive one, since the renderer looks the lists up by
  // the mask layer's index.
  const int n = std::clamp(data.maskLayers.layerCount, 0, MaskLayerSet::kSlotCount);
  renderer->layerFillStrokes.assign(size_t(n), {});
  renderer->layerEdgeStrokes.assign(size_t(n), {});
  renderer->layerDetailStrokes.assign(size_t(n), {});
  for (int i = 0; i < n; ++i) {
    ProgressRange area(&progress.areas, double(i) / n, double(i + 1) / n);
    if (!data.maskLayers.IsLayerActive(i)) continue;
    const LayerParameters values = data.maskLayers.GetLayerParameters(i);
    const float size = float(RelativePercent(VariantToInt(values.GetValue(BEsi)))) / 100.0f;
    const float areaVariation = AdjustFractionByRelative(v, values.GetRelativeAmount(BEcv));
    const int areaLength =
        AdjustPercentByRelative(strokeLength, RelativePercent(VariantToInt(values.GetValue(BEbl))));
    size_t areaBroad = 0;
    BuildSideBySide(
        [&] {
          // Only the part of the brush above one pixel is scaled: with w = 20, size 0 gives 20.5,
          // size 1 gives 40 and size -1 still leaves 1.
          const float areaBrush = 1.0f + (1.0f + size) * (w - 0.5f);
          // The detail limit follows the area's own brush: b = 0.3 with a brush grown from 20 to
          // 40 counts as 0.6 and gets the full 0.65, though the background at 0.3 gets no detail
          // seeds. The 1e-6 keeps a zero w from dividing.
          areaBroad = GenerateFillStrokes<T>(renderer->layerFillStrokes[size_t(i)], areaBrush, fields, in.seed,
                                             kFillSpacing, in.minimumSize, StrokeLength(areaLength),
                                             0.75f * areaVariation, &abort, nullptr, sharp.get(),
                                             FillStrokeReach::kAhead, JitterColorInFamily, DetailTrace::kSharpWithin,
                                             DetailSeedsBelow(double(in.brushFraction) * double(areaBrush) /
                                                              std::max(double(w), 1e-6)));
        },
        [&] {
          // Length and offset come from the shared inputs, so only width and colour variation
          // differ from the background's edges.
          TraceEdgeStrokes(in, renderer->layerEdgeStrokes[size_t(i)], (1.0f + size) * 0.7f * w,
                           0.375f * areaVariation, &abort, nullptr);
        });
    SplitDetail(renderer->layerFillStrokes[size_t(i)], areaBroad, renderer->layerDetailStrokes[size_t(i)]);
    area.SetProgress(1.0);
  }

  // Must stay the last step: an abort or exception above skips it, so a partial build is never
  // taken for a finished one.
  data.strokeCache.Store(run.params, context.scale);
}

// The header declares these two extern, so a further depth needs a line in both places.
template class PaintSetupTask<unsigned char>;
template class PaintSetupTask<unsigned short>;
