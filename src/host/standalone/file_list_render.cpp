#include "host/standalone/file_list_render.h"

#include <QSize>
#include <QThread>
#include <algorithm>
#include <new>

#include "filter/filter.h"
#include "filter/general_filter.h"
#include "image/image_resize.h"
#include "image/resample.h"
#include "render/pipeline/final_rendering_job.h"
#include "render/pipeline/full_resolution_render.h"

namespace {

Renderer::FinalRenderUsageHook& UsageHook() {
  static Renderer::FinalRenderUsageHook hook;
  return hook;
}

Stopwatch::Counter& RenderTimeCounter() {
  static Stopwatch::Counter counter = nullptr;
  return counter;
}

// A stopped watch on the installed counter, else on the steady clock.
Stopwatch RenderStopwatch() {
  const Stopwatch::Counter counter = RenderTimeCounter();
  return counter ? Stopwatch(counter, 1) : Stopwatch();
}

bool IsFileBasedHost(IHostAdapter& host) {
  const int kind = host.GetHostKind();
  return kind == IHostAdapter::Standalone || kind == IHostAdapter::External;
}

// What the batch shares: the host adapter and a filter of its own.
struct Batch {
  IHostAdapter* host = nullptr;
  std::shared_ptr<Filter> filter;
};

bool StartBatch(Batch& batch) {
  GeneralFilter* general = GeneralFilter::Instance();
  if (!general || !general->GetHostAdapter() || !general->GetFilter()) return false;
  batch.host = general->GetHostAdapter();
  batch.filter = CreateFilter(general->GetFilter()->Kind());
  return batch.filter != nullptr;
}

QStringList SourcePaths(IHostAdapter& host, const QList<int>& imageIds) {
  QStringList paths;
  for (int id : imageIds) paths << host.GetImageFilePath(id);
  return paths;
}

// The rectangle shrunk by x and kept inside itself.
Rect Shrunk(const Rect& r, double x) { return r.ScaledRounded(x).Intersected(r); }

// The source shrunk so that its longer side is maximumSize, with the three
// rectangles; the source itself when it is not larger than that.
KWResult ShrinkSource(std::shared_ptr<KWImageBuffer>& source, int maximumSize,
                      const PixelFormat& format, Rect& filterRect, Rect& imageBounds,
                      Rect& maskBounds) {
  const Rect sourceRect = source->rect;
  const int longer = std::max(sourceRect.Width(), sourceRect.Height());
  if (longer <= maximumSize) return KWResult::kDone;
  const double x = double(maximumSize) / double(longer);
  const Rect scaledRect = Shrunk(sourceRect, x);
  auto scaled = std::make_shared<KWImageBuffer>(scaledRect, source->bytesPerSample, source->channels);
  KWResult result = KWResult::kDone;
  // Equal to one Image<T>::Resample of the whole picture, spread over the pool.
  ImageResize::ScaleBuffer(result, *scaled, *source, source->bytesPerSample, format, sourceRect,
                           scaledRect, kResampleLobeWidened, QThread::idealThreadCount());
  if (result != KWResult::kDone) return result;
  filterRect = Shrunk(filterRect, x);
  imageBounds = Shrunk(imageBounds, x);
  maskBounds = Shrunk(maskBounds, x);
  source = std::move(scaled);
  return KWResult::kDone;
}

// The job fields both lists fill alike.
void FillCommonJob(FinalRenderingJob& job, const Batch& batch, RenderDelegate* delegate,
                   const ParameterMap& params, int seed) {
  IHostAdapter& host = *batch.host;
  job.delegate = delegate;
  job.filter = batch.filter;
  job.scale = 1.0;
  job.multiThreaded = true;
  job.standaloneHost = IsFileBasedHost(host);
  job.maskFromTransparency = host.IsMaskFromTransparency() ? 1 : 0;
  job.outputOnNewLayer = host.IsOutputOnNewLayer() ? 1 : 0;
  job.dropPipelineData = true;
  job.parameters = params;
  job.imageSeed = seed;
  job.passCode = 0;
}

// Opens the batch and hands each image, after its BeginImage, to
// renderImage, in list order until one is aborted. renderImage sets the
// result and finishes the image, or leaves both when nothing rendered.
template <typename RenderImage>
KWResult RenderEachImage(RenderDelegate* delegate, const QList<int>& imageIds, RenderImage renderImage) {
  KWResult result = KWResult::kFailed;
  Batch batch;
  if (!delegate || !StartBatch(batch)) return result;
  IHostAdapter& host = *batch.host;
  QString errors;
  if (!delegate->BeginBatch(SourcePaths(host, imageIds))) return result;

  for (int j = 0; j < imageIds.size(); ++j) {
    const int id = imageIds[j];
    const QString path = host.GetImageFilePath(id);
    const ParameterMap params = host.GetImageParameters(id);
    const int seed = host.GetImageSeed(id);
    delegate->BeginImage(j, path, params);
    renderImage(batch, params, seed, errors, result);
    if (result == KWResult::kAborted) break;
  }

  delegate->EndBatch(errors);
  return result;
}

}  // namespace

void Renderer::AddFinalRenderUsageEntry(int result, int64_t elapsedMs,
                                        std::shared_ptr<KWImageBuffer> source, ParameterMap parameters) {
  const FinalRenderUsageHook& hook = UsageHook();
  if (hook) hook(result, elapsedMs, source, parameters);
}

void Renderer::SetFinalRenderUsageHook(FinalRenderUsageHook hook) { UsageHook() = std::move(hook); }

void Renderer::SetRenderTimeCounter(Stopwatch::Counter counterMs) { RenderTimeCounter() = counterMs; }

KWResult Renderer::RenderFileList(RenderDelegate* delegate, QList<int> imageIds) {
  return RenderEachImage(delegate, imageIds, [delegate](const Batch& batch, const ParameterMap& params, int seed,
                                                         QString& errors, KWResult& result) {
    PixelFormat format;
    Rect filterRect, imageBounds, maskBounds;
    const std::shared_ptr<KWImageBuffer> source =
        delegate->LoadSourceImage(errors, format, filterRect, imageBounds, maskBounds);
    if (!source) return;

    // The stand-alone adapter never has a mask, so the job carries none.
    std::shared_ptr<KWImageBuffer> output;
    Stopwatch renderTime = RenderStopwatch();
    try {
      std::shared_ptr<KWImageBuffer> toRender = source;
      const int maximumSize = delegate->GetMaximumOutputSize();
      result = maximumSize >= 1
                   ? ShrinkSource(toRender, maximumSize, format, filterRect, imageBounds, maskBounds)
                   : KWResult(KWResult::kDone);
      if (result == KWResult::kDone) {
        const QSize inputSize(toRender->rect.Width(), toRender->rect.Height());
        QSize outputSize;
        batch.filter->GetOutputSize(0, params, inputSize, outputSize);
        output = std::make_shared<KWImageBuffer>(Rect(0, 0, outputSize.width(), outputSize.height()),
                                                 toRender->bytesPerSample, toRender->channels);

        FinalRenderingJob job;
        FillCommonJob(job, batch, delegate, params, seed);
        job.pixelFormat = format;
        job.filterRect = filterRect;
        job.maskRect = maskBounds;
        job.imageRect = imageBounds;
        job.sourceBuffer = toRender;
        job.destinationBuffer = output;
        // A render that does not finish saves nothing.
        job.paintInDestination = true;
        renderTime.Start();
        result = RenderFullResolution(job);
        renderTime.Stop();
      }
    } catch (const std::bad_alloc&) {
      // The copy or the output of a big picture did not fit: that image's
      // failure, not the batch's.
      output.reset();
      result = KWResult::kOutOfMemory;
    }
    renderTime.Stop();
    AddFinalRenderUsageEntry(result, renderTime.ElapsedMs(), source, params);
    delegate->FinishImage(output, result, errors);
  });
}

KWResult Renderer::RenderHostFileList(RenderDelegate* delegate, QList<int> imageIds) {
  return RenderEachImage(delegate, imageIds, [delegate](const Batch& batch, const ParameterMap& params, int seed,
                                                         QString& errors, KWResult& result) {
    IHostAdapter& host = *batch.host;
    FinalRenderingJob job;
    job.host = &host;
    FillCommonJob(job, batch, delegate, params, seed);
    job.pixelFormat = host.GetPixelFormat(nullptr);
    job.filterRect = host.GetFilterRect();
    job.maskRect = host.GetMaskBounds();
    job.imageRect = host.GetImageBounds();
    Stopwatch renderTime = RenderStopwatch();
    renderTime.Start();
    result = RenderFullResolution(job);
    renderTime.Stop();
    AddFinalRenderUsageEntry(result, renderTime.ElapsedMs(), nullptr, params);
    delegate->FinishImage(nullptr, result, errors);
  });
}
