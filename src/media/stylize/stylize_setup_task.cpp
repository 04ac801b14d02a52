/*
 * Prepares what stylize tiles need from the working image: pen strokes for the background and each
 * active painted area, and a trained segmenter unless the style is line art. RunOneOff hands
 * BuildStylizeStrokes to the shared set-up run together with the paper's progress range. Inside
 * it, tracing and training may run at the same time, so they write to separate objects and both
 * only read the working image. Results go into the pipeline data, and the stroke cache is stored
 * last.
 */
#include "media/stylize/stylize_setup_task.h"

#include <algorithm>
#include <memory>

#include "masks/mask_layer_set.h"
#include "media/common/brush_media_setup.h"
#include "media/common/medium_parameters.h"
#include "media/common/medium_setup_run.h"
#include "media/common/medium_tile_task.h"
#include "media/common/premultiplied_copy.h"
#include "media/stylize/pen_edge_strokes.h"
#include "media/stylize/stylize_stroke_renderer.h"
#include "media/stylize/stylize_traits.h"
#include "image/parallel_rows.h"
#include "paint/analysis/blur.h"
#include "paint/analysis/segmenter.h"
#include "paint/toolkit/feature_fields.h"
#include "paint/toolkit/pixel_values.h"
#include "paint/toolkit/relative_amount.h"
#include "paint/toolkit/stroke_detail_maps.h"
#include "params/four_char_code.h"
#include "params/process_task.h"

using namespace Code;

namespace {

constexpr int kSegmenterPasses = 3;
constexpr int kSegmenterChangeThreshold = 100;
constexpr float kPenMinimumWidth = 3.0f;
constexpr int kPenMinimumPoints = 4;
constexpr double kTurnThreshold = 1.0;  // never cut a traced line at its turns

// The width base of a style: the effect for "Fat Stroke", one half else.
double PenB(int style, float effect) { return style == 1 ? 1.0 - double(effect) : 0.5; }

// The automatic edge level is a quantile of every pixel's strength, so on a
// picture that is mostly flat (a clear sky, a backdrop) it falls into the
// first histogram bins and the banding of a smooth gradient is drawn as pen
// lines. The level is held at about 5 % of full strength instead.
constexpr int kPenLowestHighLevel = 13;

void BuildPenEdgeMap(StrokeDetailMaps& maps, SingleChannelImage<unsigned char>& edgeMap,
                     const SingleChannelImage<float>& strength, const SingleChannelImage<float>& directionX,
                     const SingleChannelImage<float>& directionY, float lines, AbortTester* abort,
                     ProgressUpdateSink* sink) {
  // The first pass picks the level from the quantile and reports it in maps.highLevel, which
  // decides whether a second pass is needed.
  BuildStrokeDetailMaps(maps, edgeMap, strength, directionX, directionY, PenEdgeQuantile(lines), true, abort, sink);
  // A map under 3 pixels wide or high has no interior, so it is not built again.
  if (edgeMap.GetRect().Inflated(-1).IsEmpty() || maps.highLevel >= kPenLowestHighLevel) return;
  NullProgressSink silent;
  // Repeats the build with a fixed level, 13.5 / 255 or about 0.053; the half step keeps rounding
  // from dropping it below 13. It is silent because the first pass has already used up the
  // progress range.
  BuildStrokeDetailMaps(maps, edgeMap, strength, directionX, directionY, (float(kPenLowestHighLevel) + 0.5f) / 255.0f,
                        false, abort, &silent);
}

}  // namespace

// Any setting ends up between 3 and 12 clusters: 1 gives 3, 20 gives 12.
int StylizeClusterCount(int posterization) { return std::clamp(posterization, 3, 12); }

// More lines mean a lower quantile and so a lower edge level: 0 gives 1.0, 1 gives 0.66.
float PenEdgeQuantile(float lines) { return std::clamp(1.0f - 0.33999997f * lines, 0.0f, 1.0f); }

// Falls from 1.25 at flexibility 0 to 0.75 at 1; values outside that range are held to its ends.
double PenStepFactor(float flexibility) { return double(std::clamp(1.0f - flexibility, 0.0f, 1.0f)) * 0.5 + 0.75; }

namespace {

// The pen strokes and the segmenter of one build into a new renderer.
template <typename T>
void BuildStylizeStrokes(MediumSetupRun<StylizeTraits, T>& run, ProgressUpdateSink* sink) {
  const RenderContext<T>& context = run.context;
  StylizePipelineData<T>& data = run.data;
  AbortTester& abort = run.abort;
  const ParameterMap& params = run.params;
  const ParameterMap& sized = run.sized;
  const StrokeSettings& settings = run.settings;
  // Slices of the one sink in the order the steps report; the first blur writes 0 to 0.06
  // directly.
  ProgressRange luminanceBlur(sink, 0.06, 0.12), orientation(sink, 0.12, 0.15), edges(sink, 0.18, 0.24),
      strokes(sink, 0.27, 0.3), areaRange(sink, 0.3, 0.5), preBlur(sink, 0.5, 0.5225), training(sink, 0.5225, 0.68);
  if (!data.workingImage) throw RenderException("stylize set-up without a working image");
  const Image<unsigned char>& working = *data.workingImage;
  const Rect& W = settings.workRect;
  const float B = settings.workBrushSize;

  auto renderer = std::make_shared<StylizeStrokeRenderer<T, unsigned char>>();
  // Stored before it is filled. If a step throws, the data keeps a partly filled renderer, but the
  // cache entry at the end is not written.
  data.strokeRenderer = renderer;

  // The pen strokes and the segmenter's training read only the working
  // image: they are made side by side on the pool, the training silent, its
  // progress reported (and a cancel asked for meanwhile seen) once both are
  // done.
  const bool lineArt = IsStylizeLineArt(settings);
  std::shared_ptr<Segmenter<T, unsigned char>> segmenter;
  const auto tracePen = [&] {
    auto blurred = std::make_shared<Image<unsigned char>>(working.format, W);
    // Blurred in premultiplied form, so that the colour of transparent pixels does not bleed into
    // visible ones.
    CopyPremultiplied(working, *blurred);
    data.smoothedImage = blurred;
    const float sigma = B * 0.2f;
    if (sigma != 0.0f) BlurImage<unsigned char>(*blurred, W, sigma, sigma, 1, &abort, sink, 0.0, 0.06);

    {
      SingleChannelImage<unsigned short> luminance(W);
      // Taken from the unblurred working image and then given its own blur of the same sigma;
      // blurring the smoothed copy again would soften it twice.
      ComputeLuminance<unsigned char>(working, luminance, &abort);
      if (sigma != 0.0f) BlurChannel<unsigned short>(luminance, W, sigma, sigma, 1, &abort, &luminanceBlur, 0.0, 1.0);
      SingleChannelImage<float> strength(W), directionX(W), directionY(W);
      auto edgeMap = std::make_shared<SingleChannelImage<unsigned char>>(W);
      // Shared with the data while every later build overwrites it, so it ends as the map of the
      // last active area, or the background's when there is none.
      data.detailMap = edgeMap;
      ComputeStrokeOrientation(*blurred, strength, directionX, directionY, 0.5f * sigma, &abort, &orientation);

      StrokeDetailMaps scratch;
      const float lines = NumberOfLines(settings);
      BuildPenEdgeMap(scratch, *edgeMap, strength, directionX, directionY, lines, &abort, &edges);
      const float effect = PenStyleEffect(settings);
      const float flexibility = float(PercentParameter(sized, STpa)) * 0.01f;
      {
        // The last argument is one minus the width base: a fat style with effect 0.8 passes 0.2,
        // and its shortest strokes keep about 80 % of the width. Other styles pass 0.5.
        PenEdgeStrokes<unsigned char> pen(*edgeMap, luminance, working, PenStepFactor(flexibility), kTurnThreshold,
                                          IsFatPenStyle(settings) ? 1.0 - double(effect) : 0.5);
        pen.GenerateStrokes(renderer->backgroundStrokes, B, &abort, &strokes, kPenMinimumWidth, kPenMinimumPoints);
      }

      const int n = std::clamp(data.maskLayers.layerCount, 0, MaskLayerSet::kSlotCount);
      // One entry per layer, so that index i stays the layer's number; inactive layers keep an
      // empty list.
      renderer->areaStrokes.assign(size_t(n), {});
      for (int i = 0; i < n; ++i) {
        if (!data.maskLayers.IsLayerActive(i)) continue;
        // Each layer owns an equal slice, drawn or not: the second of four covers 0.35 to 0.4 of
        // the whole.
        ProgressRange area(&areaRange, double(i) / n, double(i + 1) / n);
        ProgressRange areaEdges(&area, 0.0, 0.5), areaStrokes(&area, 0.5, 1.0);
        // Area values are held to their controls' range (-100..100).
        const LayerParameters values = data.maskLayers.GetLayerParameters(i);
        const float size = values.GetRelativeAmount(BEsi);
        // Area settings shift the background's values rather than replace them; the style below is
        // the area's own.
        const float areaLines = AdjustFractionByRelative(lines, values.GetRelativeAmount(BEco));
        const float areaEffect = AdjustFractionByRelative(effect, values.GetRelativeAmount(BEbt));
        const float areaFlexibility = AdjustFractionByRelative(flexibility, values.GetRelativeAmount(BEcu));
        const int style = values.GetValue(BEps).toInt();
        BuildPenEdgeMap(scratch, *edgeMap, strength, directionX, directionY, areaLines, &abort, &areaEdges);
        // Built only after the map has been redone, because the constructor measures the strong
        // level from it. A pen kept from an earlier area would scale widths by the wrong level.
        PenEdgeStrokes<unsigned char> pen(*edgeMap, luminance, working, PenStepFactor(areaFlexibility), kTurnThreshold,
                                          PenB(style, areaEffect));
        // A relative size of 0.4 gives a brush of 1.2 B.
        pen.GenerateStrokes(renderer->areaStrokes[size_t(i)], B * (1.0f + 0.5f * size), &abort, &areaStrokes,
                            kPenMinimumWidth, kPenMinimumPoints);
      }
    }
  };
  const auto train = [&] {
    auto trained = std::make_shared<Segmenter<T, unsigned char>>(kSegmenterPasses, kSegmenterChangeThreshold,
                                                                 context.filterRect);
    // A private copy, because it may be blurred in place while the tracing reads the working
    // image.
    Image<unsigned char> copy(working.format, working.GetRect());
    ForEachRowBand(copy.GetRect(), [&](const Rect& band) { copy.CopyFrom(working, band); });
    if (!(settings.workRect == settings.documentRect)) {
      // The blur grows with the brush, with a floor of 0.5: B = 10 gives 2, B = 1 gives 0.5.
      const float s = std::max(0.5f, 0.2f * B);
      const bool alpha = copy.format.hasAlpha;
      if (alpha) PremultiplyImage(copy);
      BlurImage<unsigned char>(copy, copy.GetRect(), s, s, 1, &abort, nullptr, 0.0, 1.0);
      // Back to straight alpha, so that training sees the same form whether or not the copy was
      // blurred.
      if (alpha) UnpremultiplyImage(copy);
    }
    ThrowForResult(trained->Train(copy, StylizeClusterCount(GetIntParameter(params, STcl)),
                                  double(StylizeShadingAmount(settings)), settings.seed, &abort, nullptr));
    // Reached only when training succeeded, since ThrowForResult leaves by exception on a failure.
    segmenter = trained;
  };
  // Part 0 traces and part 1 trains; line art has part 0 alone. The inner loop also covers the
  // case where one band receives both parts, which then run in turn.
  ForEachIndexBand(lineArt ? 1 : 2, [&](int begin, int end) {
    for (int part = begin; part < end; ++part) {
      if (part == 0) tracePen();
      else train();
    }
  }, 1);
  if (!lineArt) {
    preBlur.SetProgress(1.0);
    training.SetProgress(1.0);
    // A cancel seen here stops the build before the segmenter is handed over.
    abort.ThrowIfAborted();
    data.segmenter = segmenter;
  }
  // Last on purpose: recorded earlier, a cancelled or failed build could pass for a finished one
  // with the same parameters and scale.
  data.strokeCache.Store(params, context.scale);
}

}  // namespace

template <typename T>
void StylizeSetupTask<T>::RunOneOff(DauberyPipelineData<T>& base) {
  MediumSetupRun<StylizeTraits, T> run(*this->context, base, "stylize set-up without stylize pipeline data");
  // Takes the place of a missing sink, so the progress ranges have a target either way.
  NullProgressSink silent;
  ProgressUpdateSink* sink = this->progressSink ? this->progressSink.get() : &silent;
  ProgressRange paper(sink, 0.95, 1.0);
  // The lambda refers to run and sink on this stack, so it must have finished by the time the call
  // returns.
  run.PaperBesideStrokes(paper, [&] { BuildStylizeStrokes(run, sink); });
}

// The member definitions live in this source file, so a further pixel type needs its own line
// here.
template class StylizeSetupTask<unsigned char>;
template class StylizeSetupTask<unsigned short>;
