#include "ui/preview/single_thread_thumb_renderer.h"

#include <QThreadPool>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <new>

#include "filter/filter.h"
#include "filter/general_filter.h"
#include "host/host_adapter.h"
#include "image/debug_output.h"
#include "image/resample.h"
#include "params/four_char_code.h"
#include "params/process_task.h"
#include "presets/preset_file.h"
#include "render/pipeline/render_pipeline.h"
#include "render/pipeline/render_stage.h"
#include "ui/preview/preset_source.h"

namespace {

// The whole of buffer, moved to the origin: the plane the source is read on.
KWImageBuffer AtOrigin(const KWImageBuffer& buffer) {
  const Rect& r = buffer.rect;
  return KWImageBuffer::Wrap(buffer.pixels, Rect(0, 0, r.Width(), r.Height()), buffer.bytesPerSample,
                             buffer.channels, buffer.rowBytes);
}

// Each pixel of to is the mean of its factor x factor block of from.
void ReduceByArea(const Image<unsigned char>& from, Image<unsigned char>& to, int factor) {
  const int channels = to.format.totalChannels;
  const Rect& r = to.GetRect();
  const Rect& big = from.GetRect();
  const int area = factor * factor;
  for (int y = 0; y < r.Height(); ++y)
    for (int x = 0; x < r.Width(); ++x) {
      unsigned char* out = to.PixelAddress(r.left + x, r.top + y);
      for (int c = 0; c < channels; ++c) {
        int sum = 0;
        for (int j = 0; j < factor; ++j)
          for (int i = 0; i < factor; ++i)
            sum += from.PixelAddress(big.left + factor * x + i, big.top + factor * y + j)[c];
        out[c] = static_cast<unsigned char>((sum + area / 2) / area);
      }
    }
}

Rect Times(const Rect& r, int k) { return Rect(r.left * k, r.top * k, r.right * k, r.bottom * k); }

// How many times larger a thumbnail of size at scale is rendered: enough to
// come within the medium's faithful scale, as long as the larger render
// stays within 640 x 480 pixels.
int OversamplingFor(const ParameterMap& parameters, double scale, const Rect& size) {
  constexpr double kMostPixels = 640.0 * 480.0;
  MediumRow<unsigned char> row;
  if (!MediumTable<unsigned char>::Find(GetIntParameter(parameters, Code::FiMO), &row)) return 1;
  if (!(row.finestFaithfulScale > 0.0) || !(scale > row.finestFaithfulScale) || size.IsEmpty()) return 1;
  const int most = int(std::floor(std::sqrt(kMostPixels / double(size.Area()))));
  return std::clamp(int(std::ceil(scale / row.finestFaithfulScale)), 1, std::max(1, most));
}

int ProcessFilterKind() {
  const GeneralFilter* general = GeneralFilter::Instance();
  return general && general->GetFilter() ? general->GetFilter()->Kind() : 0;
}

}  // namespace

SingleThreadThumbRenderer::SingleThreadThumbRenderer(QObject* owner)
    : QObject(owner), ownFilter(CreateFilter(ProcessFilterKind())) {
  setAutoDelete(false);
  // The result travels through this object's own queue, so a result that
  // arrives after the worker is gone is dropped with its event.
  connect(this, &SingleThreadThumbRenderer::runEnded, this, &SingleThreadThumbRenderer::deliverResult,
          Qt::QueuedConnection);
}

SingleThreadThumbRenderer::~SingleThreadThumbRenderer() {
  closing.store(true);
  if (QThreadPool::globalInstance()->tryTake(this)) {
    std::lock_guard<std::mutex> guard(runLock);
    --unfinishedRuns;
  }
  // The run polls the flag in every task, so it ends soon; it must end
  // before the filter and the context go. A run still going after a second
  // is reported, since something it called does not poll.
  std::unique_lock<std::mutex> lock(runLock);
  while (!runEndedCondition.wait_for(lock, std::chrono::seconds(1), [this] { return unfinishedRuns == 0; }))
    DebugOutput("SingleThreadThumbRenderer: waiting for a run that does not stop");
}

bool SingleThreadThumbRenderer::HandOver(const QString& name, const QVariant& client, int id,
                                         std::shared_ptr<RenderContext<unsigned char>> jobContext,
                                         const ParameterMap& parameters, const PresetSource* presets,
                                         IHostAdapter* hostAdapter) {
  if (busy || !jobContext || !jobContext->inputImage || !jobContext->outputImage) return false;
  settingName = name;
  clientData = client;
  imageId = id;
  context = std::move(jobContext);
  // A map of the job's own (the batch strip's) is rendered as it is; the
  // copy is taken here, so the run never reads a map the GUI thread writes.
  const bool ownMap = context->parameters != nullptr;
  jobParameters = ownMap ? *context->parameters : parameters;
  presetWanted = !ownMap && !settingName.isEmpty();
  presetPath = presetWanted && presets ? presets->PresetFilePath(settingName) : QString();
  host = hostAdapter;
  // Cleared here, not when the run begins: a cancel that comes while the job
  // waits for a pool thread must still stop it.
  aborted.store(false);
  busy = true;
  {
    std::lock_guard<std::mutex> guard(runLock);
    ++unfinishedRuns;
  }
  QThreadPool::globalInstance()->start(this, 0);
  return true;
}

void SingleThreadThumbRenderer::ThrowIfAborted() {
  if (IsAborted()) throw RenderAbortException();
}

void SingleThreadThumbRenderer::run() {
  int result = KWResult::kDone;
  try {
    Render();
  } catch (const std::bad_alloc&) {
    result = KWResult::kOutOfMemory;
  } catch (const RenderAbortException&) {
    result = KWResult::kAborted;
  } catch (...) {
    result = KWResult::kFailed;
  }
  emit runEnded(settingName, clientData, result);
  // Last touch of this object: the destructor may free it at once.
  std::lock_guard<std::mutex> guard(runLock);
  --unfinishedRuns;
  runEndedCondition.notify_all();
}

void SingleThreadThumbRenderer::Render() {
  RenderContext<unsigned char>& job = *context;
  ParameterMap parameters = jobParameters;
  // A preset that cannot be read would render whatever the reader left.
  if (presetWanted && (presetPath.isEmpty() || !ReadPresetFile(presetPath, parameters)))
    throw RenderException("preset not readable");

  // The stages read the parameters through the context; the caller's
  // pointer comes back however the run ends.
  struct HolderRestore {
    RenderContext<unsigned char>& job;
    const ParameterMap* holder;
    ~HolderRestore() { job.parameters = holder; }
  } restore{job, job.parameters};
  job.parameters = &parameters;

  RenderPipeline<unsigned char>& pipeline = ownFilter->GetPipeline8();
  pipeline.Reset(true);
  pipeline.BuildStages(parameters);
  const StageList<unsigned char> stages = pipeline.GetStages();
  // Without stages nobody writes the output picture.
  if (stages.empty()) throw RenderException("no stages");

  job.isPreview = true;
  job.passCode = kPassThumbnail;
  job.imageSeed = parameters.contains(Code::RndS) ? VariantToInt(parameters.value(Code::RndS)) : 0;
  job.blockIndex = 0;
  job.blockCount = 1;
  job.abortTester = this;

  const int factor = OversamplingFor(parameters, job.scale, job.renderRect);
  if (factor > 1)
    RunOversampled(stages, factor);
  else
    RunStages(stages, job);
}

void SingleThreadThumbRenderer::RunStages(const StageList<unsigned char>& stages, RenderContext<unsigned char>& job) {
  for (const std::shared_ptr<RenderStage<unsigned char>>& stage : stages) {
    ThrowIfAborted();
    const TaskList<unsigned char> tasks = stage->CreateTasks(1, job);
    // Nothing reads the progress: thumbnails show none.
    for (const auto& task : tasks)
      if (task) task->SetProgressSink(std::make_shared<RenderStageTaskProgressSingle>());
    if (KWImageBuffer* buffer = stage->Prepare(job.inputImage->format, job)) FillPreparedBuffer(*buffer, job);
    // One task is asked for; should a stage cut more, each still runs here.
    for (const auto& task : tasks)
      if (task) task->Run();
  }
}

void SingleThreadThumbRenderer::RunOversampled(const StageList<unsigned char>& stages, int factor) {
  const RenderContext<unsigned char>& job = *context;
  RenderContext<unsigned char> big;
  big.filterRect = job.filterRect;
  big.maskRect = job.maskRect;
  big.imageRect = job.imageRect;
  big.filterRectCopy = job.filterRectCopy;
  big.renderRect = Times(job.renderRect, factor);
  big.outputBounds = Times(job.outputBounds, factor);
  big.scaledMaskRect = Times(job.scaledMaskRect, factor);
  big.inputImage = std::make_shared<Image<unsigned char>>(job.inputImage->format, big.renderRect);
  big.inputImage->Resample(*job.inputImage, job.inputImage->GetRect(), big.renderRect, kResampleLinear);
  big.outputImage = std::make_shared<Image<unsigned char>>(job.outputImage->format, big.renderRect);
  big.hostMask = job.hostMask;
  big.fullHostMask = job.fullHostMask;
  big.parameters = job.parameters;
  big.abortTester = job.abortTester;
  big.scale = job.scale / factor;
  big.maskFromTransparency = job.maskFromTransparency;
  big.isPreview = job.isPreview;
  big.passCode = job.passCode;
  big.imageSeed = job.imageSeed;
  big.blockIndex = job.blockIndex;
  big.blockCount = job.blockCount;
  RunStages(stages, big);
  ReduceByArea(*big.outputImage, *job.outputImage, factor);
}

void SingleThreadThumbRenderer::FillPreparedBuffer(KWImageBuffer& buffer, const RenderContext<unsigned char>& job) {
  KWImageBuffer plane = AtOrigin(buffer);
  const Point size{plane.rect.Width(), plane.rect.Height()};
  if (host && host->GetCurrentImageID() == imageId) {
    ThrowForResult(host->ReadScaledInputPixels(plane, size));
    return;
  }
  // The user has moved to another image: the job's own picture is the source.
  const Image<unsigned char>& input = *job.inputImage;
  const Image<unsigned char> from(input.format, AtOrigin(input.buffer));
  Image<unsigned char> to(input.format, std::move(plane));
  to.Resample(from, from.GetRect(), to.GetRect(), kResampleLinear);
}

void SingleThreadThumbRenderer::deliverResult(QString name, QVariant client, int result) {
  busy = false;
  emit finished(name, client, result);
}
