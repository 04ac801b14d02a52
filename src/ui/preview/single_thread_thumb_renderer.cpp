#include "ui/preview/single_thread_thumb_renderer.h"

#include <QThreadPool>
#include <chrono>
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
  aborted.store(false);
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

  for (const std::shared_ptr<RenderStage<unsigned char>>& stage : stages) {
    ThrowIfAborted();
    const TaskList<unsigned char> tasks = stage->CreateTasks(1, job);
    // Nothing reads the progress: thumbnails show none.
    for (const auto& task : tasks)
      if (task) task->SetProgressSink(std::make_shared<RenderStageTaskProgressSingle>());
    if (KWImageBuffer* buffer = stage->Prepare(job.inputImage->format, job)) FillPreparedBuffer(*buffer);
    // One task is asked for; should a stage cut more, each still runs here.
    for (const auto& task : tasks)
      if (task) task->Run();
  }
}

void SingleThreadThumbRenderer::FillPreparedBuffer(KWImageBuffer& buffer) {
  KWImageBuffer plane = AtOrigin(buffer);
  const Point size{plane.rect.Width(), plane.rect.Height()};
  if (host && host->GetCurrentImageID() == imageId) {
    ThrowForResult(host->ReadScaledInputPixels(plane, size));
    return;
  }
  // The user has moved to another image: the job's own picture is the source.
  const Image<unsigned char>& input = *context->inputImage;
  const Image<unsigned char> from(input.format, AtOrigin(input.buffer));
  Image<unsigned char> to(input.format, std::move(plane));
  to.Resample(from, from.GetRect(), to.GetRect(), kResampleLinear);
}

void SingleThreadThumbRenderer::deliverResult(QString name, QVariant client, int result) {
  busy = false;
  emit finished(name, client, result);
}
