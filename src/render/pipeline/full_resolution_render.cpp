#include "render/pipeline/full_resolution_render.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QThread>
#include <QTimer>
#include <QtConcurrent>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <set>

#include "app/debug_output.h"
#include "filter/filter.h"
#include "filter/process_task.h"
#include "image/stopwatch.h"
#include "render/pipeline/final_rendering_progress.h"
#include "render/pipeline/parallel_rows.h"
#include "render/pipeline/pipeline_data.h"
#include "render/pipeline/render_scratch.h"

namespace {

std::atomic<RenderDebugSink> debugSink{nullptr};

void WriteDebugLine(const QString& line) {
  const QByteArray text = line.toUtf8();
  const RenderDebugSink sink = debugSink.load(std::memory_order_acquire);
  if (sink) sink(text);
  else DebugOutputString(text);
}

// Filters with a render in progress: the wait processes events, and a second
// render of the same filter entered from one would rebuild the pipeline
// under the running tasks.
class ActiveRenders {
 public:
  bool Enter(const Filter* filter) {
    std::lock_guard<std::mutex> guard(lock_);
    return filters_.insert(filter).second;
  }
  void Leave(const Filter* filter) {
    std::lock_guard<std::mutex> guard(lock_);
    filters_.erase(filter);
  }

 private:
  std::mutex lock_;
  std::set<const Filter*> filters_;
};

ActiveRenders& Active() {
  static ActiveRenders active;
  return active;
}

template <typename T>
struct ProxyOf;
template <>
struct ProxyOf<unsigned char> {
  using type = Uint8Proxy;
};
template <>
struct ProxyOf<unsigned short> {
  using type = Uint16Proxy;
};

// Fills Prepare's buffer with the whole source at the buffer's size. The
// buffer may sit at the filter rectangle's corner; it is filled as if it
// began at (0, 0), so all of it is written.
KWResult FillPreparedBuffer(const FinalRenderingJob& job, KWImageBuffer& buffer) {
  const Rect& r = buffer.rect;
  KWImageBuffer atOrigin = KWImageBuffer::Wrap(buffer.pixels, Rect(0, 0, r.Width(), r.Height()),
                                               buffer.bytesPerSample, buffer.channels, buffer.rowBytes);
  return job.ReadSource(atOrigin, Point{r.Width(), r.Height()});
}

// The job's own source when reading it would be a plain copy in this depth:
// input images are then views of it, which the tasks only read.
template <typename T>
const KWImageBuffer* DirectSource(const FinalRenderingJob& job, Point size) {
  if (job.host || !job.sourceBuffer) return nullptr;
  const KWImageBuffer& source = *job.sourceBuffer;
  if (source.bytesPerSample != int(sizeof(T)) || source.channels != job.pixelFormat.totalChannels) return nullptr;
  return source.rect == Rect(0, 0, size.x, size.y) ? &source : nullptr;
}

template <typename T>
void DropWorkingImage(RenderPipeline<T>& pipeline) {
  auto* daubery = dynamic_cast<DauberyRenderPipeline<T>*>(&pipeline);
  if (!daubery) return;
  if (auto* data = dynamic_cast<DauberyPipelineData<T>*>(daubery->PipelineData().get()))
    data->DropWorkingImage();
}

// Runs one stage's tasks and waits, processing events, until all have ended.
template <typename T>
KWResult RunStageTasks(const TaskList<T>& tasks, FinalRenderingAbort& abort, const FinalRenderingJob& job,
                       const std::shared_ptr<ProgressRange>& range, FinalRenderingProgress& progress) {
  QEventLoop loop;
  QFutureWatcher<KWResult> watcher;
  QObject::connect(&watcher, &QFutureWatcher<KWResult>::finished, &loop, &QEventLoop::quit);
  auto* proxy = new typename ProxyOf<T>::type(&abort, &job, &tasks, range, &progress, &loop);
  // A cancel asked for before the stage is seen before any task starts, not
  // only at the first tick, which a short stage never reaches.
  proxy->update();
  QFuture<KWResult> future = QtConcurrent::mappedReduced<KWResult>(
      tasks, ProcessTask<T>(), ReduceStageResult,
      QtConcurrent::UnorderedReduce | QtConcurrent::SequentialReduce);
  watcher.setFuture(future);
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, proxy, &FinalRenderingProxy::update);
  timer.start(33);
  // Waits on the future itself, not on quit(): the loop is never exec()'d.
  while (!future.isFinished()) {
    loop.processEvents(QEventLoop::AllEvents);
    QThread::msleep(1);
  }
  timer.stop();
  // No task at all reduces to the value-initialised 0.
  return future.resultCount() > 0 ? future.result() : KWResult(KWResult::kDone);
}

template <typename T>
KWResult RenderBlocksUnguarded(FinalRenderingJob& job, RenderPipeline<T>& pipeline) {
  Stopwatch totalWatch;
  Stopwatch blockWatch;
  totalWatch.Start();

  const PixelFormat format = job.pixelFormat;
  const Rect scaledFilter = job.GetScaledFilterRect();
  const Rect scaledMask = job.GetScaledMaskRect();
  const Point corner{scaledFilter.left, scaledFilter.top};
  const Point size{scaledFilter.Width(), scaledFilter.Height()};
  // Blocks and the source count from the filter rectangle's corner: the
  // mask rectangles move with them.
  Rect outputMask = scaledMask;
  outputMask.Offset(Point{-corner.x, -corner.y});

  const std::shared_ptr<KWImageBuffer> destination = job.GetDestinationBuffer();
  Point outputSize = size;
  if (destination) {
    outputSize = Point{destination->rect.Width(), destination->rect.Height()};
  } else {
    QSize out;
    job.filter->GetOutputSize(job.passCode, job.parameters, QSize(size.x, size.y), out);
    outputSize = Point{out.width(), out.height()};
  }
  const Rect outputBounds(0, 0, outputSize.x, outputSize.y);

  Rect area;
  job.filter->GetRequiredInputRect(outputMask, job.imageRect, 1.0 / job.scale, job.parameters, area);
  area.Intersect(outputBounds);
  if (area.IsEmpty()) area.Clear();

  pipeline.Reset(job.dropPipelineData);
  pipeline.BuildStages(job.parameters);
  const std::vector<Rect> blocks = pipeline.SplitIntoTiles(area, job.parameters);
  // A medium without stages would deliver blocks nobody wrote.
  if (!blocks.empty() && pipeline.GetStages().empty()) return KWResult::kFailed;

  FinalRenderingProgress progress(blocks);
  FinalRenderingAbort abort;

  std::shared_ptr<SingleChannelImage<T>> fullMask;
  std::shared_ptr<SingleChannelImage<T>> scaledMaskImage;
  if (job.HasMask()) {
    fullMask = std::make_shared<SingleChannelImage<T>>(job.maskRect);
    // The job's own buffers may be smaller than the mask rectangle: what
    // they miss is unselected, the same on every run.
    if (!job.host) fullMask->Fill(T(0), job.maskRect);
    const KWResult read = job.ReadMask(job.maskRect, fullMask->buffer);
    if (read != KWResult::kDone) return read;
    if (job.scaledMaskBuffer) {
      const KWImageBuffer& scaled = *job.scaledMaskBuffer;
      // Masks are copied byte for byte, so only the render's depth will do
      // (as for the mask buffer itself).
      if (scaled.bytesPerSample != int(sizeof(T)) || scaled.channels != 1) return KWResult::kFailed;
      scaledMaskImage = std::make_shared<SingleChannelImage<T>>(outputMask);
      scaledMaskImage->Fill(T(0), outputMask);
      // The buffer is in scaled source coordinates, the image in output ones.
      Rect moved = scaled.rect;
      moved.Offset(Point{-corner.x, -corner.y});
      const KWImageBuffer shifted =
          KWImageBuffer::Wrap(scaled.pixels, moved, scaled.bytesPerSample, scaled.channels, scaled.rowBytes);
      scaledMaskImage->buffer.CopyRect(outputMask, shifted);
    } else {
      Rect moved = fullMask->GetRect();
      moved.Offset(Point{-corner.x, -corner.y});
      scaledMaskImage = std::make_shared<SingleChannelImage<T>>(
          KWImageBuffer::Wrap(fullMask->buffer.pixels, moved, fullMask->buffer.bytesPerSample, 1,
                              fullMask->buffer.rowBytes));
    }
  }

  RenderContext<T> context;
  context.filterRect = job.filterRect;
  context.maskRect = job.maskRect;
  context.imageRect = job.imageRect;
  context.filterRectCopy = job.filterRect;
  context.renderRect = Rect(0, 0, size.x, size.y);
  context.outputBounds = outputBounds;
  context.scaledMaskRect = outputMask;
  context.hostMask = scaledMaskImage.get();
  context.fullHostMask = fullMask.get();
  context.parameters = &job.parameters;
  context.abortTester = &abort;
  context.scale = 1.0 / job.scale;
  context.maskFromTransparency = job.maskFromTransparency != 0 && format.hasAlpha;
  context.isPreview = job.passCode != 0;
  context.passCode = job.passCode;
  context.imageSeed = job.imageSeed;
  context.blockIndex = 0;
  context.blockCount = int32_t(blocks.size());
  context.outputOnNewLayer = (job.outputOnNewLayer & 0xff) != 0;

  const int threadCount = job.multiThreaded ? QThread::idealThreadCount() : 1;
  const Rect sourcePlane(0, 0, size.x, size.y);
  const KWImageBuffer* directSource = DirectSource<T>(job, size);
  RenderScratch& scratch = pipeline.Scratch();
  const int channels = format.totalChannels;

  try {
    for (size_t b = 0; b < blocks.size(); ++b) {
      context.blockIndex = int32_t(b);
      auto blockImage = std::make_shared<Image<T>>(
          format, scratch.Buffer(RenderScratch::kBlock, blocks[b], int(sizeof(T)), channels));
      // Pixels no input reaches would show the reused memory's last block.
      if (!blocks[b].IsInside(sourcePlane)) {
        ForEachRowBand(blocks[b], [&](const Rect& band) {
          for (int y = band.top; y < band.bottom; ++y)
            std::memset(blockImage->buffer.ByteAddress(band.left, y), 0,
                        size_t(band.Width()) * size_t(blockImage->buffer.pixelBytes));
        });
      }
      double totalWeight = 0.0;
      for (const auto& stage : pipeline.GetStages()) totalWeight += stage->GetProgressWeight(context);
      blockWatch.Start();
      double from = 0.0;
      int s = 0;
      for (const auto& stage : pipeline.GetStages()) {
        const double weight = stage->GetProgressWeight(context);
        const double to = totalWeight > 0.0 ? from + weight / totalWeight : from;
        auto range = std::make_shared<ProgressRange>(&progress, from, to);

        Rect input;
        stage->GetRequiredInputRect(blocks[b], outputMask, context, size, input);
        input.Intersect(sourcePlane);
        if (!input.IsEmpty()) {
          std::shared_ptr<Image<T>> inputImage;
          if (directSource) {
            inputImage = std::make_shared<Image<T>>(format, directSource->View(input));
          } else {
            inputImage = std::make_shared<Image<T>>(
                format, scratch.Buffer(RenderScratch::kInput, input, int(sizeof(T)), channels));
            const KWResult read = job.ReadSource(inputImage->buffer, size);
            if (read != KWResult::kDone) return read;
          }
          context.inputImage = inputImage;
          ForEachRowBand(input.Intersected(blocks[b]),
                         [&](const Rect& band) { blockImage->CopyFrom(*inputImage, band); });
        }

        if (KWImageBuffer* buffer = stage->Prepare(format, context)) {
          KWResult filled = KWResult::kFailed;
          try {
            filled = FillPreparedBuffer(job, *buffer);
          } catch (...) {
            DropWorkingImage(pipeline);
            throw;
          }
          if (filled != KWResult::kDone) {
            DropWorkingImage(pipeline);
            return filled;
          }
        }
        context.outputImage = blockImage;
        blockWatch.Reset();

        KWResult result = KWResult::kDone;
        {
          TaskList<T> tasks = stage->CreateTasks(threadCount, context);
          for (auto& task : tasks) task->SetProgressSink(std::make_shared<RenderStageTaskProgress>());
          result = RunStageTasks<T>(tasks, abort, job, range, progress);
        }
        context.inputImage.reset();
        if (result != KWResult::kDone) return result;

        WriteDebugLine(QStringLiteral("StageTime[%1]: TimeTaken[%2s], Block %3: %4 x %5")
                           .arg(s)
                           .arg(double(float(double(blockWatch.ElapsedMs()) * 0.001)), 0, 'g', 6)
                           .arg(b)
                           .arg(blocks[b].Width())
                           .arg(blocks[b].Height()));
        from = to;
        ++s;
      }
      context.outputImage.reset();
      const KWResult written = job.WriteBlock(blockImage->buffer);
      if (written != KWResult::kDone) return written;
      progress.SetBlock(int(b) + 1);
    }
  } catch (const std::bad_alloc&) {
    return KWResult::kOutOfMemory;
  } catch (...) {
    return KWResult::kFailed;
  }

  job.filter->GetParameterMap() = job.parameters;
  WriteDebugLine(QStringLiteral("%1 ms - Total Time Taken using %2 threads (KW_DEBUG=%3)")
                     .arg(double(float(totalWatch.ElapsedMs())), 0, 'g', 6)
                     .arg(threadCount)
                     .arg(0));
  return KWResult::kDone;
}

int BytesPerChannel(const FinalRenderingJob& job) {
  if (job.host) return job.host->GetBytesPerChannel();
  return job.sourceBuffer ? job.sourceBuffer->bytesPerSample : 0;
}

}  // namespace

void SetRenderDebugSink(RenderDebugSink sink) { debugSink.store(sink, std::memory_order_release); }

template <typename T>
KWResult RenderBlocks(FinalRenderingJob& job, RenderPipeline<T>& pipeline) {
  // Exceptions of the preparation too end as codes: callers expect no throw.
  try {
    return RenderBlocksUnguarded(job, pipeline);
  } catch (const std::bad_alloc&) {
    return KWResult::kOutOfMemory;
  } catch (...) {
    return KWResult::kFailed;
  }
}

KWResult RenderFullResolution(FinalRenderingJob& job) {
  if (!job.filter) return KWResult::kFailed;
  const Filter* filter = job.filter.get();
  if (!Active().Enter(filter)) return KWResult::kFailed;
  KWResult result = KWResult::kFailed;
  try {
    switch (BytesPerChannel(job)) {
      case 1: result = RenderBlocks<unsigned char>(job, job.filter->GetPipeline8()); break;
      case 2: result = RenderBlocks<unsigned short>(job, job.filter->GetPipeline16()); break;
      default: break;
    }
  } catch (...) {
    result = KWResult::kFailed;
  }
  Active().Leave(filter);
  return result;
}

template KWResult RenderBlocks<unsigned char>(FinalRenderingJob&, RenderPipeline<unsigned char>&);
template KWResult RenderBlocks<unsigned short>(FinalRenderingJob&, RenderPipeline<unsigned short>&);
