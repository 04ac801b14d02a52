/*
 * Prepares the data the comics medium draws from, in an order that ends with recording the build
 * as complete. Shading patterns, the renderer and the paper are put in place first; an early
 * return then skips the costly training when no strokes need building. The trained segmenter is
 * handed over through the pipeline data. The parameters are stored last, so an exception on the
 * way leaves the build unrecorded.
 */
#include "media/comics/comics_setup_task.h"

#include <algorithm>
#include <memory>

#include "media/comics/comics_stroke_renderer.h"
#include "media/comics/comics_traits.h"
#include "media/common/medium_setup_run.h"
#include "media/common/medium_stroke_settings.h"
#include "media/common/medium_tile_task.h"
#include "paint/analysis/blur.h"
#include "paint/analysis/segmenter.h"
#include "paint/toolkit/pixel_values.h"
#include "params/four_char_code.h"
#include "params/process_task.h"

using namespace Code;

namespace {

constexpr int kSegmenterPasses = 3;
constexpr int kSegmenterChangeThreshold = 100;
constexpr int kFewestClusters = 3;
constexpr int kMostClusters = 12;

}  // namespace

bool IsReducedWorkArea(const StrokeSettings& settings) { return !(settings.workRect == settings.documentRect); }

int ComicsClusterCount(int posterization) { return std::clamp(posterization, kFewestClusters, kMostClusters); }

template <typename T>
void ComicsSetupTask<T>::RunOneOff(DauberyPipelineData<T>& base) {
  MediumSetupRun<ComicsTraits, T> run(
      *this->context, base, "comics set-up without comics pipeline data");
  const RenderContext<T>& context = run.context;
  ComicsPipelineData<T>& data = run.data;
  const StrokeSettings& settings = run.settings;
  AbortTester& abort = run.abort;

  NullProgressSink silent;
  ProgressUpdateSink* sink = this->progressSink ? this->progressSink.get() : &silent;
  ProgressRange brushes(sink, 0.0, 0.05);
  ProgressRange paper(sink, 0.05, 0.1);
  ProgressRange preBlur(sink, 0.1, 0.125);
  ProgressRange training(sink, 0.125, 0.3);

  EnsureBrushTextures(data.brushTextures, ComicsBrushFiles(), "comics shading patterns did not load", brushes);
  auto renderer = std::make_shared<ComicsStrokeRenderer<T, unsigned char>>();
  renderer->brushTextures = data.brushTextures;
  data.strokeRenderer = renderer;

  PrepareBrushPaper(data, run.params, run.sized, context, &abort, &paper);

  if (!run.StrokesToBuild()) return;
  if (IsComicsColorMode(settings)) {
    if (!data.workingImage) throw RenderException("comics set-up without a working image");
    auto segmenter = std::make_shared<Segmenter<T, unsigned char>>(kSegmenterPasses, kSegmenterChangeThreshold,
                                                                   context.filterRect);
    data.segmenter = segmenter;
    const Image<unsigned char>& working = *data.workingImage;
    // The working image is const here, while the premultiplying and the blur below change pixels
    // in place, so they get a copy.
    Image<unsigned char> copy(working.format, working.GetRect());
    copy.CopyFrom(working);
    if (IsReducedWorkArea(settings)) {
      // A work brush size of 40 gives a sigma of 8; sizes below 2.5 are held at 0.5.
      const float sigma = float(std::max(0.5, 0.2 * double(settings.workBrushSize)));
      const bool alpha = copy.format.hasAlpha;
      // Colour is weighted by alpha for the blur, or the hidden colour of transparent pixels would
      // bleed into their neighbours and shift the clusters.
      if (alpha) PremultiplyImage(copy);
      BlurImage<unsigned char>(copy, copy.GetRect(), sigma, sigma, 1, &abort, &preBlur, 0.0, 1.0);
      if (alpha) UnpremultiplyImage(copy);
    }
    ThrowForResult(segmenter->Train(copy, ComicsClusterCount(GetIntParameter(run.params, STcl)), 0.0, settings.seed,
                                    &abort, &training));
  }
  // Has to stay after the training: the segmenter is already in the pipeline data before it is
  // trained, and only this record marks it as usable.
  data.strokeCache.Store(run.params, context.scale);
}

template class ComicsSetupTask<unsigned char>;
template class ComicsSetupTask<unsigned short>;
