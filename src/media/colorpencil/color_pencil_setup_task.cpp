/*
 * Prepares what the colour pencil's tiles read: brushes and paper, then feature images of the
 * working image, then the stroke lists of a new renderer. The features have to be complete before
 * any stroke is made, because both stroke generators read them. The background's edge ribbons and
 * fill dabs are built together, after which each active mask layer gets fill dabs of its own. The
 * results stay in the pipeline data, and the parameters they were built for are stored as the last
 * step.
 */
#include "media/colorpencil/color_pencil_setup_task.h"

#include <QVariant>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "masks/mask_layer_set.h"
#include "media/colorpencil/color_pencil_brush_files.h"
#include "media/colorpencil/color_pencil_stroke_renderer.h"
#include "media/colorpencil/color_pencil_traits.h"
#include "media/colorpencil/pencil_fill_strokes.h"
#include "media/common/brush_media_setup.h"
#include "media/common/medium_parameters.h"
#include "media/common/medium_setup_run.h"
#include "media/common/medium_stroke_settings.h"
#include "media/common/medium_tile_task.h"
#include "media/common/premultiplied_copy.h"
#include "paint/analysis/blur.h"
#include "paint/toolkit/edge_strokes.h"
#include "paint/toolkit/feature_fields.h"
#include "paint/toolkit/pixel_values.h"
#include "paint/toolkit/relative_amount.h"
#include "paint/toolkit/stroke_detail_maps.h"
#include "params/four_char_code.h"

using namespace Code;

namespace {

constexpr float kDetailFraction = 0.9f;
constexpr double kFillLengthFactor = ColorPencilTraits::kFillLengthFactor;
constexpr float kEdgeMinimumWidth = 1.0f;
constexpr int kEdgeMinimumPoints = 2;

// Feature images of one stroke build over workRect, held by data as well:
// the smoothed working image, its luminance, its normalised colour edge
// strength with the edge directions, and the detail map of the strongest
// edges.
template <typename T>
void BuildPencilFeatures(ColorPencilPipelineData<T>& data, const Rect& workRect, float sigma, AbortTester* abort,
                         ProgressUpdateSink* progress) {
  // Checked before the first field is replaced, so a missing working image leaves the earlier
  // features in place.
  if (!data.workingImage) throw RenderException("colour pencil set-up without a working image");
  const Image<unsigned char>& working = *data.workingImage;
  // All the fields cover the same workRect, so one pair of coordinates addresses the same place in
  // each of them.
  data.smoothedImage = std::make_shared<Image<unsigned char>>(working.format, workRect);
  data.luminanceField = std::make_shared<SingleChannelImage<unsigned short>>(workRect);
  data.orientationStrength = std::make_shared<SingleChannelImage<float>>(workRect);
  data.detailMap = std::make_shared<SingleChannelImage<unsigned char>>(workRect);
  data.orientationX = std::make_shared<SingleChannelImage<float>>(workRect);
  data.orientationY = std::make_shared<SingleChannelImage<float>>(workRect);

  // Stands in for a missing sink, so that the ranges and the final SetProgress below need no null
  // checks.
  NullProgressSink silent;
  if (!progress) progress = &silent;
  Image<unsigned char>& smoothed = *data.smoothedImage;
  // The blur needs premultiplied colour, or the hidden colour of transparent pixels would bleed
  // into their neighbours. The steps depend on this order: copy, blur, luminance, then the edge
  // strength, which reads the image after its return to straight alpha.
  CopyPremultiplied(working, smoothed);
  if (sigma != 0.0f)
    BlurImage<unsigned char>(smoothed, smoothed.GetRect(), sigma, sigma, 1, abort, progress, 0.0, 0.2);
  // Leaves the smoothed image with straight alpha.
  ComputeLuminance<unsigned char>(smoothed, *data.luminanceField, abort);
  ProgressRange edges(progress, 0.4, 0.6);
  ComputeColorEdgeStrength(smoothed, *data.orientationStrength, *data.orientationX, *data.orientationY, true, abort,
                           &edges);
  // Working space for this build only; the one detail map that is kept is data.detailMap.
  StrokeDetailMaps scratch;
  ProgressRange details(progress, 0.8, 0.9);
  BuildStrokeDetailMaps(scratch, *data.detailMap, *data.orientationStrength, *data.orientationX, *data.orientationY,
                        kDetailFraction, true, abort, &details);
  progress->SetProgress(1.0);
}

// A direction in degrees, whole turns taken off values beyond one turn so
// that sums stay in range; NaN and text give 0.
int DirectionDegrees(const QVariant& value) {
  bool ok = false;
  const double degrees = value.toDouble(&ok);
  if (!ok || !std::isfinite(degrees)) return 0;
  if (std::fabs(degrees) <= 360.0) return VariantToInt(value);
  // The remainder keeps its sign: 725 leaves 5, and -400 leaves -40.
  return VariantToInt(QVariant(std::fmod(degrees, 360.0)));
}

}  // namespace

template <typename T>
void ColorPencilSetupTask<T>::RunOneOff(DauberyPipelineData<T>& base) {
  MediumSetupRun<ColorPencilTraits, T> run(
      *this->context, base, "colour pencil set-up without its pipeline data");
  const RenderContext<T>& context = run.context;
  ColorPencilPipelineData<T>& data = run.data;
  const StrokeSettings& settings = run.settings;
  AbortTester& abort = run.abort;

  BrushSetupProgress progress(this->progressSink.get());
  // A false result ends the set-up before any feature or stroke is built, and the stroke cache is
  // not stored.
  if (!run.PrepareBrushesAndPaper(data.brushTextures, ColorPencilBrushFiles(), "colour pencil brushes did not load",
                                  progress.brushes, progress.paper))
    return;

  const Rect& workRect = settings.workRect;
  const float b = settings.workBrushSize;
  const int seed = settings.seed;
  // The smoothing grows with the brush: a working brush of 10 at a factor of 0.2 gives a sigma of
  // 2 working pixels.
  BuildPencilFeatures(data, workRect, float(double(b) * settings.smoothingFactor), &abort, &progress.features);

  auto renderer = std::make_shared<ColorPencilStrokeRenderer<T, unsigned char>>();
  // The data holds the renderer while its lists are still empty; they are filled through the same
  // object below, so it is ready for tiles only once this method has finished.
  data.strokeRenderer = renderer;
  renderer->brushTextures = data.brushTextures;

  // Three document pixels in working pixels.
  const int64_t documentWidth = int64_t(settings.documentRect.right) - settings.documentRect.left;
  const int64_t workWidth = int64_t(workRect.right) - workRect.left;
  // For a document 4000 wide worked on at 1000, this gives 3 x 1000 / 4000 = 0.75. The widths are
  // taken in 64 bits so that far-apart edges cannot overflow, and a document without width falls
  // back to 3 instead of dividing by zero.
  const float smallest = documentWidth > 0 ? float(3.0 * double(workWidth) / double(documentWidth)) : 3.0f;
  const float variation = float(GetIntParameter(run.params, COcv)) / 100.0f;
  // Coverage spaces the seeds, so it is held to its slider.
  const float coverage = float(PercentParameter(run.params, PTco)) / 100.0f;
  const float curvature = settings.CurvatureSquared();
  const int direction = DirectionDegrees(run.params.value(PIsd));
  const Image<unsigned char>& colour = *data.smoothedImage;
  const SingleChannelImage<float>& strength = *data.orientationStrength;
  const SingleChannelImage<unsigned short>& luminance = *data.luminanceField;

  // The two builders can run at once because they only read the features and each fills a
  // different list of the renderer. Neither reports progress; the background's share is set to
  // done after both.
  BuildSideBySide(
      [&] {
        PaintEdgeStrokes<unsigned char> edges(colour, luminance, *data.detailMap, strength, 0.05, 0.5, 0.0, 10.0,
                                              0.75, 0.75, 0.5f * variation, seed);
        edges.GenerateStrokes(renderer->edgeStrokes, b, &abort, nullptr, kEdgeMinimumWidth, kEdgeMinimumPoints);
      },
      [&] {
        NullProgressSink silent;
        GeneratePencilFillStrokes<T>(renderer->fillDabs, b, context, colour, strength, luminance, smallest,
                                     kFillLengthFactor, coverage, curvature, direction, variation, seed, silent);
      });
  progress.background.SetProgress(1.0);

  // With no layers the loop does not run, so the divisions by n are never reached with zero. The
  // lists keep the layers' own indices, and an inactive layer leaves its list empty, because the
  // renderer looks them up by layer index.
  const int n = std::clamp(data.maskLayers.layerCount, 0, MaskLayerSet::kSlotCount);
  renderer->layerDabs.assign(size_t(n), {});
  for (int i = 0; i < n; ++i) {
    if (!data.maskLayers.IsLayerActive(i)) continue;
    ProgressRange area(&progress.areas, double(i) / n, double(i + 1) / n);
    const LayerParameters values = data.maskLayers.GetLayerParameters(i);
    const float e = values.GetRelativeAmount(BEsi);
    // With b = 10, an amount of -1 gives size 1, 0 gives 10.5 and 1 gives 20.
    // ColorPencilTraits::StrokeMargin repeats this formula, so change both together, or an area's
    // dabs may reach further than the margin allows.
    const float size = (e + 1.0f) * 0.5f * (2.0f * b - 1.0f) + 1.0f;
    // Held to the slider: far below it the posterisation would run out of
    // saturation steps.
    const float areaVariation =
        AdjustFractionByRelative(variation, float(RelativePercent(VariantToInt(values.GetValue(BEcv)))) / 100.0f);
    // The area's settings shift the background's values and do not replace them. Curvature is
    // already squared here, so the area's amount acts on the square.
    const float areaCurvature = AdjustFractionByRelative(curvature, values.GetRelativeAmount(BEcu));
    const float areaCoverage = AdjustFractionByRelative(coverage, values.GetRelativeAmount(BEco));
    // The sum may pass a full turn; it needs no wrapping, since the fill generator only takes its
    // sine and cosine.
    const int areaDirection = direction + DirectionDegrees(values.GetValue(BEsd));
    // Areas share the background's seed and feature images and differ in size, coverage,
    // curvature, direction and variation. No edge ribbons are made for them, as the renderer draws
    // the background's again.
    GeneratePencilFillStrokes<T>(renderer->layerDabs[size_t(i)], size, context, colour, strength, luminance, smallest,
                                 kFillLengthFactor, areaCoverage, areaCurvature, areaDirection, areaVariation, seed,
                                 area);
  }

  // Reached only when every list is filled. An early return or an exception skips it, so the
  // parameters and scale are not recorded for a half-built renderer.
  data.strokeCache.Store(run.params, context.scale);
}

// The method body is visible only in this source file, so both depths have to be instantiated
// here.
template class ColorPencilSetupTask<unsigned char>;
template class ColorPencilSetupTask<unsigned short>;
