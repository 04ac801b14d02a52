/*
 * Builds what the pencil renderer needs before any tile is drawn. RunOneOff loads the brushes,
 * then hands BuildSketchStrokes to PaperBesideStrokes as the stroke half of the run.
 * BuildSketchStrokes derives feature images from the working image and fills a new renderer with
 * marks: the background's lists and textures side by side, then the lists of the active painted
 * areas one after another. The feature images live only for that call, while the renderer stays in
 * the pipeline data. The parameters are stored in strokeCache last, so an exception on the way
 * leaves the build unrecorded.
 */
#include "media/sketch/sketch_setup_task.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "image/parallel_rows.h"
#include "masks/mask_layer_set.h"
#include "media/common/medium_parameters.h"
#include "media/common/medium_setup_run.h"
#include "media/common/medium_stroke_settings.h"
#include "media/common/medium_tile_task.h"
#include "media/common/premultiplied_copy.h"
#include "media/sketch/sketch_edge_strokes.h"
#include "media/sketch/sketch_hatching.h"
#include "media/sketch/sketch_stroke_renderer.h"
#include "media/sketch/sketch_traits.h"
#include "paint/analysis/blur.h"
#include "paint/toolkit/color_finishing.h"
#include "paint/toolkit/feature_fields.h"
#include "paint/toolkit/masked_blending.h"
#include "paint/toolkit/media_helpers.h"
#include "paint/toolkit/pixel_values.h"
#include "paint/toolkit/relative_amount.h"
#include "paint/toolkit/stroke_detail_maps.h"
#include "params/four_char_code.h"

using namespace Code;

namespace {

constexpr float kEdgeMinimumWidth = 3.0f;
constexpr int kEdgeMinimumPoints = 2;

// The share of a set-up run each step reports into. Not copyable: the
// ranges point at the sink.
struct SketchSetupProgress {
  explicit SketchSetupProgress(ProgressUpdateSink* given)
      : sink(given ? given : &silent),
        brushes(sink, 0.0, 0.05),
        paper(sink, 0.05, 0.1),
        features(sink, 0.1, 0.4),
        strokes(sink, 0.4, 0.8),
        areas(sink, 0.8, 1.0) {}
  SketchSetupProgress(const SketchSetupProgress&) = delete;
  SketchSetupProgress& operator=(const SketchSetupProgress&) = delete;

  // Members are initialised in this order. The ranges are built from sink, and sink may point at
  // silent, so both must stay declared ahead of them.
  NullProgressSink silent;
  ProgressUpdateSink* sink;
  ProgressRange brushes, paper, features, strokes, areas;
};

// Stroke length factor of a stroke-length percentage.
float StrokeLength(int percent) { return 2.0f * (float(percent) * 0.008f + 0.2f); }

// A painted area's direction: 90 - trunc(BEsd + PIsd) degrees. Sums beyond
// any real angle are held, so a preset cannot overflow the int.
PointD AreaDirection(const LayerParameters& area, int direction) {
  bool ok = false;
  // A value that does not parse or is not finite counts as 0, and the area then follows the
  // medium's direction alone. The finite test has to come before the clamp, which would let a NaN
  // through.
  const float own = area.GetValue(BEsd).toFloat(&ok);
  double sum = (ok && std::isfinite(own) ? double(own) : 0.0) + double(direction);
  sum = std::clamp(sum, -1e9, 1e9);
  // Truncation is towards zero: an own angle of 30.7 with direction 15 sums to 45.7 and gives 90 -
  // 45 = 45 degrees, while a sum of -45.7 gives 90 + 45 = 135.
  const double degrees = 90.0 - std::trunc(sum);
  PointD d = PointDFromPolar(1.0, degrees * 0.017453292);
  Normalize(d);
  return d;
}

// The feature images of one build, over the working rectangle; released
// when the build ends.
struct SketchFeatures {
  // Blurred premultiplied grey; luminance is the blurred 16-bit reading of the same grey picture,
  // and the gradient is computed from both.
  std::unique_ptr<Image<unsigned char>> tone;
  std::unique_ptr<SingleChannelImage<unsigned short>> luminance;
  std::unique_ptr<SingleChannelImage<float>> gradient;
  std::unique_ptr<SingleChannelImage<float>> smoothedGradient;
  std::unique_ptr<SingleChannelImage<unsigned char>> edgeMap;

  // Lends raw pointers into this struct, so the struct must outlive the generators that use them.
  // The edge map is left out because only the outline builder takes it, directly.
  SketchFeatureImages Images() const {
    return SketchFeatureImages{tone.get(), gradient.get(), smoothedGradient.get(), luminance.get()};
  }
};

// Works in stages, where a later one reads what an earlier one finished: adjusted copy, grey
// picture, then tone and luminance, then the gradient, then the smoothed gradient and the edge
// map. The two pairs are the steps that run in parallel.
SketchFeatures BuildSketchFeatures(const Image<unsigned char>& working, const Rect& workRect,
                                   const StrokeSettings& settings, float curvature, AbortTester* abort,
                                   ProgressUpdateSink* progress) {
  NullProgressSink silent;
  if (!progress) progress = &silent;
  ProgressRange copyRange(progress, 0.0, 0.1), greyRange(progress, 0.1, 0.2), toneRange(progress, 0.2, 0.3),
      luminanceRange(progress, 0.3, 0.4), gradientRange(progress, 0.4, 0.6), smoothRange(progress, 0.6, 0.8),
      edgeRange(progress, 0.8, 1.0);
  RequireWorkingMemory(workRect, 4 * 4 + 8);
  // The colour adjustment changes pixels in place, so it gets a copy and the working image stays
  // as it was.
  Image<unsigned char> copy(working.format, workRect);
  ForEachRowBand(workRect, [&](const Rect& band) { copy.CopyFrom(working, band); });
  ColorAdjuster<unsigned char> adjuster(copy);
  AdjustColors<unsigned char>(adjuster, 0.0, 0.0, double(settings.Contrast()), double(settings.Brightness()), abort,
                              &copyRange);

  const bool alpha = copy.format.hasAlpha;
  Image<unsigned char> grey(PixelFormat(kColorModelGray, 1, alpha, 1, 1), workRect);
  ConvertToGray<unsigned char>(copy, grey, settings.RedChannelStrength(), settings.GreenChannelStrength(),
                               settings.BlueChannelStrength(), settings.AutomaticColorConversion(), abort,
                               &greyRange);

  // The blur grows with the brush, so larger marks follow coarser shapes. A sigma of 0 skips both
  // blurs and leaves tone and luminance sharp.
  const float sigma = settings.workBrushSize * float(settings.smoothingFactor);
  // Passes that read the same images and write their own run side by side
  // on the pool; those that would report out of order stay silent until both
  // are done.
  SketchFeatures f;
  // Part 0 writes only tone and part 1 only luminance, and both just read grey. The inner loop
  // also copes with a band that holds both parts, so the result does not depend on how they are
  // split.
  ForEachIndexBand(2, [&](int begin, int end) {
    for (int part = begin; part < end; ++part) {
      if (part == 0) {
        f.tone = std::make_unique<Image<unsigned char>>(grey.format, workRect);
        CopyPremultiplied(grey, *f.tone);
        if (sigma != 0.0f) BlurImage<unsigned char>(*f.tone, workRect, sigma, sigma, 1, abort, &toneRange, 0.0, 1.0);
      } else {
        f.luminance = std::make_unique<SingleChannelImage<unsigned short>>(workRect);
        ComputeLuminance<unsigned char>(grey, *f.luminance, abort);
        if (sigma != 0.0f)
          BlurChannel<unsigned short>(*f.luminance, workRect, sigma, sigma, 1, abort, nullptr, 0.0, 1.0);
      }
    }
  }, 1);
  luminanceRange.SetProgress(1.0);

  // This step has to wait for both parts above, since it reads the finished luminance and tone.
  // The gradient must in turn be complete before the next pair starts.
  f.gradient = std::make_unique<SingleChannelImage<float>>(workRect);
  ComputeGradientMagnitude(*f.luminance, *f.gradient, *f.tone, abort, &gradientRange, 0.0f, true);
  f.smoothedGradient = std::make_unique<SingleChannelImage<float>>(workRect);
  f.edgeMap = std::make_unique<SingleChannelImage<unsigned char>>(workRect);
  ForEachIndexBand(2, [&](int begin, int end) {
    for (int part = begin; part < end; ++part) {
      if (part == 0) {
        // The detail maps are a by-product dropped at the end of this part; only the edge map is
        // kept. The factor passed along falls from 0.95 at curvature 0 to 0.85 at curvature 1.
        StrokeDetailMaps scratch;
        NullProgressSink quiet;
        BuildSketchDetailMaps(scratch, *f.edgeMap, *f.gradient, *f.luminance, 0.95f + -0.0999999642f * curvature,
                              true, abort, &quiet);
      } else {
        BlurChannelCopy(2.0, *f.gradient, *f.smoothedGradient, abort, nullptr);
      }
    }
  }, 1);
  smoothRange.SetProgress(1.0);
  edgeRange.SetProgress(1.0);
  return f;
}

// The features and every stroke list of one build into a new renderer.
template <typename T>
void BuildSketchStrokes(MediumSetupRun<SketchTraits, T>& run, SketchSetupProgress& progress) {
  const RenderContext<T>& context = run.context;
  PencilSketchPipelineData<T>& data = run.data;
  const StrokeSettings& settings = run.settings;
  AbortTester& abort = run.abort;
  if (!data.workingImage) throw RenderException("pencil set-up without a working image");

  const Rect& workRect = settings.workRect;
  const float k = settings.StrokeCurvature();
  // Must stay alive to the end of the function: images points into it, and the area loop at the
  // bottom still reads it.
  const SketchFeatures features =
      BuildSketchFeatures(*data.workingImage, workRect, settings, k, &abort, &progress.features);
  const SketchFeatureImages images = features.Images();

  auto renderer = std::make_shared<PencilSketchStrokeRenderer<T, unsigned char>>();
  // The renderer is published before it is filled, so its presence does not prove a finished
  // build. The Store call at the end does.
  data.strokeRenderer = renderer;
  // Must be set before the parallel jobs start, because PrepareBackgroundTextures returns without
  // textures when there are no brushes.
  renderer->brushTextures = data.pencilTextures;

  const float w = settings.workBrushSize;
  const int seed = settings.seed;
  ProgressRange edgeRange(&progress.strokes, 0.0, 0.2), hatchRange(&progress.strokes, 0.2, 0.4),
      crossRange(&progress.strokes, 0.4, 0.7), dabRange(&progress.strokes, 0.7, 1.0);

  // Coverage steers three of the lists. At 50 percent c is 0.5: hatching gets 0.85 and 0.015,
  // cross-hatching 0.25 and 0.4, and the dabs 0.5 and 0.7.
  const float c = SketchCoverage(run.params);
  const int strokeLength = PercentParameter(run.sized, PTma);
  // The percentage maps linearly to a factor: 0 gives 0.4, 50 gives 1.2 and 100 gives 2.0.
  const float L = StrokeLength(strokeLength);
  const int64_t documentWidth = int64_t(settings.documentRect.right) - settings.documentRect.left;
  const int64_t workWidth = int64_t(workRect.right) - workRect.left;
  // The smallest brush size is converted from document to working pixels: 3 in a document 3000
  // wide becomes 1 in a working image 1000 wide. An empty document width would divide by zero, so
  // the size is then taken as it is.
  const float m = documentWidth > 0 ? float(double(settings.minBrushSize) * double(workWidth) / double(documentWidth))
                                    : settings.minBrushSize;
  // Cross-hatching uses this vector turned by a quarter, {-y, x}: (1, 0) becomes (0, 1).
  const PointD d = settings.StrokeDirection();
  // The four lists draw from random sequences of their own and only read
  // the feature images, so they are made side by side on the pool, with the
  // background's textures; their progress is reported once all are done.
  ForEachIndexBand(5, [&](int begin, int end) {
    for (int list = begin; list < end; ++list) {
      if (list == 4) {
        renderer->PrepareBackgroundTextures(context, settings);
      } else if (list == 3) {
        SingleEdgeStrokes<unsigned char> edges(*features.edgeMap, *features.luminance, *features.tone, 1.0);
        edges.GenerateStrokes(renderer->edgeStrokes, w, &abort, nullptr, kEdgeMinimumWidth, kEdgeMinimumPoints);
        // The outline builder takes no seed, so this shuffle is where the seed affects the
        // outlines; the other generators receive it directly.
        ShuffleCurveStrokes(renderer->edgeStrokes.begin(), renderer->edgeStrokes.end(), seed);
      } else if (list == 0)
        GenerateHatchStrokes(renderer->hatchStrokes, w, images, seed, 0.0999999642f * c + 0.8f,
                             0.03 - 0.03 * double(c), d, k, m, L, &abort, nullptr);
      else if (list == 1)
        GenerateCrossHatchStrokes(renderer->crossHatchStrokes, w, images, seed, 0.5f * c, 0.5999999642f * c + 0.1f,
                                  PointD{-d.y, d.x}, k, m, L, &abort, nullptr);
      else
        GenerateShadingDabs(renderer->shadingDabs, 2.0f * w, images, seed, c,
                            double(0.1999999881f * c + 0.6000000238f), m, L, d, k, &abort, nullptr);
    }
  }, 1);
  edgeRange.SetProgress(1.0);
  hatchRange.SetProgress(1.0);
  crossRange.SetProgress(1.0);
  dabRange.SetProgress(1.0);

  const int n = std::clamp(data.maskLayers.layerCount, 0, MaskLayerSet::kSlotCount);
  // Sized for inactive layers too, so that index i means the same mask layer here and in the
  // renderer. An inactive layer keeps empty lists.
  renderer->layerShadingDabs.assign(size_t(n), {});
  renderer->layerHatchStrokes.assign(size_t(n), {});
  const int direction = GetIntParameter(run.params, PIsd);
  for (int i = 0; i < n; ++i) {
    if (!data.maskLayers.IsLayerActive(i)) continue;
    ProgressRange area(&progress.areas, double(i) / n, double(std::min(1.0f, float(i + 1) / float(n))));
    ProgressRange areaDabs(&area, 0.0, 0.5), areaHatch(&area, 0.5, 1.0);
    const LayerParameters values = data.maskLayers.GetLayerParameters(i);
    const float s = (values.GetRelativeAmount(BEsi) + 1.0f) * 0.5f;
    // With w = 5, relative amounts of -1, 0 and 1 give widths of 1, 5.5 and 10, so the smallest
    // setting still leaves a mark one pixel wide.
    const float wi = (2.0f * w - 1.0f) * s + 1.0f;
    // The area's change is applied to the percentage, before StrokeLength turns it into a factor.
    const float Li =
        StrokeLength(AdjustPercentByRelative(strokeLength, RelativePercent(VariantToInt(values.GetValue(BEbl)))));
    const float ki = AdjustFractionByRelative(k, values.GetRelativeAmount(BEcu));
    const float ci = AdjustFractionByRelative(c, values.GetRelativeAmount(BEco));
    const PointD di = AreaDirection(values, direction);
    // Areas get their own dabs and hatching only. The renderer draws the background's
    // cross-hatching and outlines in them, with the area's textures.
    GenerateShadingDabs(renderer->layerShadingDabs[size_t(i)], 2.0f * wi, images, seed, ci,
                        0.20000000000000007 * double(ci) + 0.6, m, Li, di, ki, &abort, &areaDabs);
    GenerateHatchStrokes(renderer->layerHatchStrokes[size_t(i)], wi, images, seed, 0.0999999642f * ci + 0.8f,
                         0.03 - 0.03 * double(ci), di, ki, m, Li, &abort, &areaHatch);
  }

  // Must remain the last step: stored any earlier, an aborted build would pass for a complete one
  // and not be repeated.
  data.strokeCache.Store(run.params, context.scale);
}

}  // namespace

// The brushes must be in place before the strokes are built, because BuildSketchStrokes gives them
// to the renderer and one of its parallel jobs draws textures from them. The progress object is a
// local that the lambda captures by reference, so it has to outlast PaperBesideStrokes.
template <typename T>
void SketchSetupTask<T>::RunOneOff(DauberyPipelineData<T>& base) {
  MediumSetupRun<SketchTraits, T> run(*this->context, base, "pencil set-up without pencil pipeline data");
  SketchSetupProgress progress(this->progressSink.get());
  EnsureBrushTextures(run.data.pencilTextures, SketchBrushFiles(), "pencil brushes did not load", progress.brushes);
  run.PaperBesideStrokes(progress.paper, [&] { BuildSketchStrokes(run, progress); });
}

template class SketchSetupTask<unsigned char>;
template class SketchSetupTask<unsigned short>;
