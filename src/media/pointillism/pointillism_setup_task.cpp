/*
 * Prepares everything the tile tasks share for one render. It loads the brushes and paper, derives
 * a softened colour image and an orientation field from the working image, and fills a stroke
 * renderer with one dot list for the background and one for each active area. The images, the
 * renderer and the record of the parameters used all end up in the pipeline data. Sizes here are
 * in working pixels; the renderer converts them when it paints.
 */
#include "media/pointillism/pointillism_setup_task.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "masks/mask_layer_set.h"
#include "media/common/medium_parameters.h"
#include "media/common/medium_setup_run.h"
#include "media/common/medium_tile_task.h"
#include "media/common/premultiplied_copy.h"
#include "media/pointillism/pointillism_dots.h"
#include "media/pointillism/pointillism_stroke_renderer.h"
#include "media/pointillism/pointillism_traits.h"
#include "paint/analysis/blur.h"
#include "paint/toolkit/feature_fields.h"
#include "paint/toolkit/pixel_values.h"
#include "paint/toolkit/relative_amount.h"
#include "params/four_char_code.h"

using namespace Code;

namespace {

// The colour image (premultiplied and blurred by sigma) and the orientation
// of the working image, over workRect, held by data as well.
template <typename T>
PointillismFeatureImages BuildDotFeatures(PointillismPipelineData<T>& data, const Rect& workRect, float sigma,
                                          AbortTester* abort, ProgressUpdateSink* progress) {
  if (!data.workingImage) throw RenderException("pointillism set-up without a working image");
  const Image<unsigned char>& working = *data.workingImage;
  // The shared pointers in data own these images; the struct returned below holds plain pointers
  // into them and is valid only while data keeps them.
  data.smoothedImage = std::make_shared<Image<unsigned char>>(working.format, workRect);
  data.orientationStrength = std::make_shared<SingleChannelImage<float>>(workRect);
  data.orientationX = std::make_shared<SingleChannelImage<float>>(workRect);
  data.orientationY = std::make_shared<SingleChannelImage<float>>(workRect);

  Image<unsigned char>& colour = *data.smoothedImage;
  // Premultiplying comes before the blur, so the colour of transparent pixels does not bleed into
  // their neighbours.
  CopyPremultiplied(working, colour);
  if (sigma != 0.0f)
    BlurImage<unsigned char>(colour, colour.GetRect(), sigma, sigma, 1, abort, progress, 0.0, 0.2);
  // The orientation is the unblurred picture's; only its smoothing follows
  // the brush.
  ProgressRange orientation(progress, 0.9, 1.0);
  ComputeStrokeOrientation(working, *data.orientationStrength, *data.orientationX, *data.orientationY, 2.0f * sigma,
                           abort, progress ? &orientation : nullptr);
  if (progress) progress->SetProgress(1.0);
  return PointillismFeatureImages{data.smoothedImage.get(), data.orientationX.get(), data.orientationY.get()};
}

}  // namespace

// Maps a length of 0 to 0.5, 20 to about 1 and 100 to about 3 times the dot size.
float PointillismLengthFactor(int strokeLength) { return float(strokeLength) * 0.024999999f + 0.5f; }

template <typename T>
void PointillismSetupTask<T>::RunOneOff(DauberyPipelineData<T>& base) {
  MediumSetupRun<PointillismTraits, T> run(*this->context, base,
                                                                  "pointillism set-up without its pipeline data");
  const RenderContext<T>& context = run.context;
  PointillismPipelineData<T>& data = run.data;
  AbortTester& abort = run.abort;
  const ParameterMap& params = run.params;
  const StrokeSettings& settings = run.settings;

  BrushSetupProgress progress(this->progressSink.get());
  // When this fails, the function stops before making a renderer or recording the parameters.
  if (!run.PrepareBrushesAndPaper(data.brushTextures, PointillismBrushFiles(), "pointillism brushes did not load",
                                  progress.brushes, progress.paper))
    return;

  const Rect& workRect = settings.workRect;
  const float w = settings.workBrushSize;
  // A brush of 20 with a smoothing factor of 0.1 gives a sigma of 2 for the colours and 4 for the
  // orientation.
  const float sigma = float(double(w) * settings.smoothingFactor);
  const PointillismFeatureImages features = BuildDotFeatures(data, workRect, sigma, &abort, &progress.features);

  auto renderer = std::make_shared<PointillismStrokeRenderer<T, unsigned char>>();
  // The renderer is placed in data before it is filled. An abort during the dots can leave it
  // incomplete there, but then the Store call at the end is not reached.
  data.strokeRenderer = renderer;
  renderer->brushTextures = data.brushTextures;

  // The minimum brush size in working pixels.
  const int64_t documentWidth = int64_t(settings.documentRect.right) - settings.documentRect.left;
  // Widened before subtracting, so rectangles with extreme edges cannot overflow an int.
  const int64_t workWidth = int64_t(workRect.right) - workRect.left;
  // A minimum of 4 on a document 2000 wide, worked at 500, becomes 1. A document without width
  // keeps the unscaled value rather than dividing by zero.
  const float smallest = documentWidth > 0
                             ? float(double(settings.minBrushSize) * double(workWidth) / double(documentWidth))
                             : settings.minBrushSize;
  // Coverage spaces the seeds and the length bounds the tracing, so both are
  // held to their sliders.
  const float coverage = float(PercentParameter(params, PTco)) * 0.01f;
  const float variation = float(GetIntParameter(params, COcv)) * 0.01f;
  const int strokeLength = PercentParameter(params, PTma);

  GeneratePointillismDots<T>(renderer->backgroundDots, w, context, settings, features, coverage, variation,
                             PointillismLengthFactor(strokeLength), smallest, progress.background);

  const int n = std::clamp(data.maskLayers.layerCount, 0, MaskLayerSet::kSlotCount);
  // Lists are indexed by area number, and inactive areas keep an empty one, so the renderer can
  // use the same index.
  renderer->layerDots.assign(size_t(n), {});
  for (int i = 0; i < n; ++i) {
    ProgressRange area(&progress.areas, double(i) / n, double(i + 1) / n);
    if (!data.maskLayers.IsLayerActive(i)) continue;
    const LayerParameters values = data.maskLayers.GetLayerParameters(i);
    // Relative values held to -100..100, so no area asks for negative
    // coverage or variation, or dots beyond the margin.
    const float size = w * (1.0f + values.GetRelativeAmount(BEsi) * 0.5f);
    const float areaVariation = AdjustFractionByRelative(variation, values.GetRelativeAmount(BEcv));
    // The area's length is adjusted as a percentage first and turned into a factor afterwards, so
    // it passes through the same mapping as the background's.
    const int areaLength =
        AdjustPercentByRelative(strokeLength, RelativePercent(VariantToInt(values.GetValue(BEbl))));
    const float areaCoverage = AdjustFractionByRelative(coverage, values.GetRelativeAmount(BEco));
    GeneratePointillismDots<T>(renderer->layerDots[size_t(i)], size, context, settings, features, areaCoverage,
                               areaVariation, PointillismLengthFactor(areaLength), smallest, area);
  }

  // Comes last, so that parameters are recorded only for a complete set of dots.
  data.strokeCache.Store(params, context.scale);
}

template class PointillismSetupTask<unsigned char>;
template class PointillismSetupTask<unsigned short>;
