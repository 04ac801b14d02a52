#include "render/pipeline/full_resolution_render.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QThread>
#include <QTimer>
#include <QtConcurrent>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <set>

#include "image/bit_depth.h"
#include "image/debug_output.h"
#include "image/parallel_rows.h"
#include "image/stopwatch.h"
#include "params/process_task.h"
#include "render/pipeline/final_rendering_progress.h"
#include "render/pipeline/pipeline_data.h"
#include "render/pipeline/render_scratch.h"
#include "render/pipeline/rendered_filter.h"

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
  bool Enter(const RenderedFilter* filter) {
    std::lock_guard<std::mutex> guard(lock_);
    return filters_.insert(filter).second;
  }
  void Leave(const RenderedFilter* filter) {
    std::lock_guard<std::mutex> guard(lock_);
    filters_.erase(filter);
  }

 private:
  std::mutex lock_;
  std::set<const RenderedFilter*> filters_;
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

// The job's own destination when the blocks may be painted straight into it:
// the copy WriteBlock would make is then already done, and no block-sized
// scratch image lives beside the output. Not when it shares memory with the
// source, which the tasks read around their tiles while others write.
template <typename T>
KWImageBuffer* DirectDestination(const FinalRenderingJob& job) {
  if (!job.paintInDestination || job.host || !job.destinationBuffer) return nullptr;
  KWImageBuffer& destination = *job.destinationBuffer;
  if (destination.bytesPerSample != int(sizeof(T)) || destination.channels != job.pixelFormat.totalChannels)
    return nullptr;
  if (job.sourceBuffer && !destination.rect.IsEmpty() && !job.sourceBuffer->rect.IsEmpty()) {
    const KWImageBuffer& source = *job.sourceBuffer;
    const unsigned char* sourceEnd = source.pixels + size_t(source.rect.Height()) * size_t(source.rowBytes);
    const unsigned char* destinationEnd =
        destination.pixels + size_t(destination.rect.Height()) * size_t(destination.rowBytes);
    if (destination.pixels < sourceEnd && source.pixels < destinationEnd) return nullptr;
  }
  return &destination;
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
  // Each pass sleeps until an event comes, at the latest the 33 ms tick; the
  // watcher's finished call wakes it when the last task ends.
  while (!future.isFinished()) loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  timer.stop();
  // No task at all reduces to the value-initialised 0.
  return future.resultCount() > 0 ? future.result() : KWResult(KWResult::kDone);
}

// Where the blocks and the masks sit. Blocks and the source count from the
// filter rectangle's corner, so the mask rectangles move with them.
struct BlockGeometry {
  Point corner;       // of the scaled filter rectangle
  Point size;         // of the scaled filter rectangle
  Rect outputMask;    // the scaled mask rectangle, in block coordinates
  Rect outputBounds;  // the output image at its own size
  Rect area;          // what the blocks cover; cleared when nothing is needed
};

BlockGeometry MeasureBlocks(const FinalRenderingJob& job) {
  BlockGeometry g;
  const Rect scaledFilter = job.GetScaledFilterRect();
  g.corner = Point{scaledFilter.left, scaledFilter.top};
  g.size = Point{scaledFilter.Width(), scaledFilter.Height()};
  g.outputMask = job.GetScaledMaskRect();
  g.outputMask.Offset(Point{-g.corner.x, -g.corner.y});

  const std::shared_ptr<KWImageBuffer> destination = job.GetDestinationBuffer();
  Point outputSize = g.size;
  if (destination) {
    outputSize = Point{destination->rect.Width(), destination->rect.Height()};
  } else {
    QSize out;
    job.filter->GetOutputSize(job.passCode, job.parameters, QSize(g.size.x, g.size.y), out);
    outputSize = Point{out.width(), out.height()};
  }
  g.outputBounds = Rect(0, 0, outputSize.x, outputSize.y);

  job.filter->GetRequiredInputRect(g.outputMask, job.imageRect, 1.0 / job.scale, job.parameters, g.area);
  g.area.Intersect(g.outputBounds);
  if (g.area.IsEmpty()) g.area.Clear();
  return g;
}

// The host's selection at full size and over the output; both null without
// a mask.
template <typename T>
struct HostMasks {
  std::shared_ptr<SingleChannelImage<T>> full;
  std::shared_ptr<SingleChannelImage<T>> scaled;
};

template <typename T>
KWResult ReadHostMasks(const FinalRenderingJob& job, const BlockGeometry& g, HostMasks<T>& masks) {
  if (!job.HasMask()) return KWResult::kDone;
  masks.full = std::make_shared<SingleChannelImage<T>>(job.maskRect);
  // The job's own buffers may be smaller than the mask rectangle: what
  // they miss is unselected, the same on every run.
  if (!job.host) masks.full->Fill(T(0), job.maskRect);
  const KWResult read = job.ReadMask(job.maskRect, masks.full->buffer);
  if (read != KWResult::kDone) return read;
  if (job.scaledMaskBuffer) {
    const KWImageBuffer& scaled = *job.scaledMaskBuffer;
    // Masks are copied byte for byte, so only the render's depth will do
    // (as for the mask buffer itself).
    if (scaled.bytesPerSample != int(sizeof(T)) || scaled.channels != 1) return KWResult::kFailed;
    masks.scaled = std::make_shared<SingleChannelImage<T>>(g.outputMask);
    masks.scaled->Fill(T(0), g.outputMask);
    // The buffer is in scaled source coordinates, the image in output ones.
    Rect moved = scaled.rect;
    moved.Offset(Point{-g.corner.x, -g.corner.y});
    const KWImageBuffer shifted =
        KWImageBuffer::Wrap(scaled.pixels, moved, scaled.bytesPerSample, scaled.channels, scaled.rowBytes);
    masks.scaled->buffer.CopyRect(g.outputMask, shifted);
  } else {
    Rect moved = masks.full->GetRect();
    moved.Offset(Point{-g.corner.x, -g.corner.y});
    masks.scaled = std::make_shared<SingleChannelImage<T>>(KWImageBuffer::Wrap(
        masks.full->buffer.pixels, moved, masks.full->buffer.bytesPerSample, 1, masks.full->buffer.rowBytes));
  }
  return KWResult::kDone;
}

// The context every stage of every block reads; the block index and the
// input and output images change as the blocks go.
template <typename T>
void FillRenderContext(RenderContext<T>& context, const FinalRenderingJob& job, const BlockGeometry& g,
                       const HostMasks<T>& masks, AbortTester& abort, size_t blockCount) {
  context.filterRect = job.filterRect;
  context.maskRect = job.maskRect;
  context.imageRect = job.imageRect;
  context.filterRectCopy = job.filterRect;
  context.renderRect = Rect(0, 0, g.size.x, g.size.y);
  context.outputBounds = g.outputBounds;
  context.scaledMaskRect = g.outputMask;
  context.hostMask = masks.scaled.get();
  context.fullHostMask = masks.full.get();
  context.parameters = &job.parameters;
  context.abortTester = &abort;
  context.scale = 1.0 / job.scale;
  context.maskFromTransparency = job.maskFromTransparency != 0 && job.pixelFormat.hasAlpha;
  context.isPreview = job.passCode != 0;
  context.passCode = job.passCode;
  context.imageSeed = job.imageSeed;
  context.blockIndex = 0;
  context.blockCount = int32_t(blockCount);
  context.outputOnNewLayer = (job.outputOnNewLayer & 0xff) != 0;
}

// Runs the stages over each block in turn and writes the finished block to
// the job. Every step returns the first code that is not 0; exceptions
// leave to the caller.
template <typename T>
class BlockRenderer {
 public:
  BlockRenderer(FinalRenderingJob& job, RenderPipeline<T>& pipeline, const BlockGeometry& g,
                RenderContext<T>& context, FinalRenderingAbort& abort, FinalRenderingProgress& progress)
      : job_(job),
        pipeline_(pipeline),
        context_(context),
        abort_(abort),
        progress_(progress),
        format_(job.pixelFormat),
        size_(g.size),
        outputMask_(g.outputMask),
        sourcePlane_(0, 0, g.size.x, g.size.y),
        directSource_(DirectSource<T>(job, g.size)),
        directDestination_(DirectDestination<T>(job)),
        scratch_(pipeline.Scratch()),
        threadCount_(job.multiThreaded ? QThread::idealThreadCount() : 1) {}

  int ThreadCount() const { return threadCount_; }

  KWResult RenderBlock(const Rect& block, size_t index) {
    context_.blockIndex = int32_t(index);
    const bool inPlace = directDestination_ && block.IsInside(directDestination_->rect);
    auto blockImage = std::make_shared<Image<T>>(
        format_, inPlace ? directDestination_->View(block)
                         : scratch_.Buffer(RenderScratch::kBlock, block, int(sizeof(T)), format_.totalChannels));
    // Pixels no input reaches would show the reused memory's last block.
    if (!block.IsInside(sourcePlane_)) {
      ForEachRowBand(block, [&](const Rect& band) {
        for (int y = band.top; y < band.bottom; ++y)
          std::memset(blockImage->buffer.ByteAddress(band.left, y), 0,
                      size_t(band.Width()) * size_t(blockImage->buffer.pixelBytes));
      });
    }
    double totalWeight = 0.0;
    for (const auto& stage : pipeline_.GetStages()) totalWeight += stage->GetProgressWeight(context_);
    blockWatch_.Start();
    double from = 0.0;
    int s = 0;
    for (const auto& stage : pipeline_.GetStages()) {
      const double weight = stage->GetProgressWeight(context_);
      const double to = totalWeight > 0.0 ? from + weight / totalWeight : from;
      const KWResult result = RunStage(*stage, block, index, blockImage, from, to, s);
      if (result != KWResult::kDone) return result;
      from = to;
      ++s;
    }
    context_.outputImage.reset();
    const KWResult kept = KeepSourceOutsideSelection(block, *blockImage);
    if (kept != KWResult::kDone) return kept;
    const KWResult written = inPlace ? KWResult(KWResult::kDone) : job_.WriteBlock(blockImage->buffer);
    if (written != KWResult::kDone) return written;
    progress_.SetBlock(int(index) + 1);
    return KWResult::kDone;
  }

 private:
  // The stage's input read into the context and copied into the block, its
  // prepared buffer filled, then its tasks run into the block.
  KWResult RunStage(RenderStage<T>& stage, const Rect& block, size_t index, const std::shared_ptr<Image<T>>& blockImage,
                    double from, double to, int stageIndex) {
    auto range = std::make_shared<ProgressRange>(&progress_, from, to);
    const KWResult read = ReadStageInput(stage, block, *blockImage);
    if (read != KWResult::kDone) return read;
    const KWResult prepared = FillPrepared(stage);
    if (prepared != KWResult::kDone) return prepared;
    context_.outputImage = blockImage;
    blockWatch_.Reset();

    KWResult result = KWResult::kDone;
    {
      TaskList<T> tasks = stage.CreateTasks(threadCount_, context_);
      for (auto& task : tasks) task->SetProgressSink(std::make_shared<RenderStageTaskProgress>());
      result = RunStageTasks<T>(tasks, abort_, job_, range, progress_);
    }
    context_.inputImage.reset();
    if (result != KWResult::kDone) return result;

    WriteDebugLine(QStringLiteral("StageTime[%1]: TimeTaken[%2s], Block %3: %4 x %5")
                       .arg(stageIndex)
                       .arg(double(float(double(blockWatch_.ElapsedMs()) * 0.001)), 0, 'g', 6)
                       .arg(index)
                       .arg(block.Width())
                       .arg(block.Height()));
    return KWResult::kDone;
  }

  // The source under the stage's required input, as a view of the job's own
  // source or read into scratch memory, copied into the block where they meet
  // unless the stage's tasks write all of the block themselves.
  KWResult ReadStageInput(RenderStage<T>& stage, const Rect& block, Image<T>& blockImage) {
    Rect input;
    stage.GetRequiredInputRect(block, outputMask_, context_, size_, input);
    input.Intersect(sourcePlane_);
    if (input.IsEmpty()) return KWResult::kDone;
    std::shared_ptr<Image<T>> inputImage;
    if (directSource_) {
      inputImage = std::make_shared<Image<T>>(format_, directSource_->View(input));
    } else {
      inputImage = std::make_shared<Image<T>>(
          format_, scratch_.Buffer(RenderScratch::kInput, input, int(sizeof(T)), format_.totalChannels));
      const KWResult read = job_.ReadSource(inputImage->buffer, size_);
      if (read != KWResult::kDone) return read;
    }
    context_.inputImage = inputImage;
    if (!stage.WritesWholeBlock())
      ForEachRowBand(input.Intersected(block), [&](const Rect& band) { blockImage.CopyFrom(*inputImage, band); });
    return KWResult::kDone;
  }

  // The host leaves the selection to the filter, so the painting reaches
  // the picture only through the host's mask: each sample moves from the
  // source toward the painted one by mask / full, and unselected pixels keep
  // the source exactly. The mask counts as 0 outside its rectangle.
  KWResult KeepSourceOutsideSelection(const Rect& block, Image<T>& blockImage) {
    const SingleChannelImage<T>* mask = context_.hostMask;
    const Rect covered = block.Intersected(sourcePlane_);
    if (!mask || covered.IsEmpty()) return KWResult::kDone;
    KWImageBuffer source;
    if (directSource_) {
      source = directSource_->View(covered);
    } else {
      source = scratch_.Buffer(RenderScratch::kInput, covered, int(sizeof(T)), format_.totalChannels);
      const KWResult read = job_.ReadSource(source, size_);
      if (read != KWResult::kDone) return read;
    }
    const int64_t full = kChannelFull<T>;
    const int channels = format_.totalChannels;
    ForEachRowBand(covered, [&](const Rect& band) {
      for (int y = band.top; y < band.bottom; ++y) {
        T* painted = reinterpret_cast<T*>(blockImage.buffer.ByteAddress(band.left, y));
        const T* kept = reinterpret_cast<const T*>(source.ByteAddress(band.left, y));
        for (int x = band.left; x < band.right; ++x, painted += channels, kept += channels) {
          const int64_t m = std::min<int64_t>(int64_t(mask->Get(x, y)), full);
          if (m == full) continue;
          for (int c = 0; c < channels; ++c) {
            const int64_t s = kept[c];
            painted[c] = T(s + (int64_t(painted[c]) - s) * m / full);
          }
        }
      }
    });
    return KWResult::kDone;
  }

  // A stage that asks for the whole source at its own size gets it; the
  // working image goes when that read fails.
  KWResult FillPrepared(RenderStage<T>& stage) {
    KWImageBuffer* buffer = stage.Prepare(format_, context_);
    if (!buffer) return KWResult::kDone;
    KWResult filled = KWResult::kFailed;
    try {
      filled = FillPreparedBuffer(job_, *buffer);
    } catch (...) {
      DropWorkingImage(pipeline_);
      throw;
    }
    if (filled != KWResult::kDone) DropWorkingImage(pipeline_);
    return filled;
  }

  FinalRenderingJob& job_;
  RenderPipeline<T>& pipeline_;
  RenderContext<T>& context_;
  FinalRenderingAbort& abort_;
  FinalRenderingProgress& progress_;
  const PixelFormat format_;
  const Point size_;
  const Rect outputMask_;
  const Rect sourcePlane_;
  const KWImageBuffer* const directSource_;
  KWImageBuffer* const directDestination_;
  RenderScratch& scratch_;
  const int threadCount_;
  Stopwatch blockWatch_;
};

template <typename T>
KWResult RenderBlocksUnguarded(FinalRenderingJob& job, RenderPipeline<T>& pipeline) {
  Stopwatch totalWatch;
  totalWatch.Start();

  const BlockGeometry geometry = MeasureBlocks(job);
  pipeline.Reset(job.dropPipelineData);
  pipeline.BuildStages(job.parameters);
  const std::vector<Rect> blocks = pipeline.SplitIntoTiles(geometry.area, job.parameters);
  // A medium without stages would deliver blocks nobody wrote.
  if (!blocks.empty() && pipeline.GetStages().empty()) return KWResult::kFailed;

  FinalRenderingProgress progress(blocks);
  FinalRenderingAbort abort;
  HostMasks<T> masks;
  const KWResult masksRead = ReadHostMasks(job, geometry, masks);
  if (masksRead != KWResult::kDone) return masksRead;

  RenderContext<T> context;
  FillRenderContext(context, job, geometry, masks, abort, blocks.size());
  BlockRenderer<T> renderer(job, pipeline, geometry, context, abort, progress);
  try {
    for (size_t b = 0; b < blocks.size(); ++b) {
      const KWResult result = renderer.RenderBlock(blocks[b], b);
      if (result != KWResult::kDone) return result;
    }
  } catch (const std::bad_alloc&) {
    return KWResult::kOutOfMemory;
  } catch (...) {
    return KWResult::kFailed;
  }

  job.filter->GetParameterMap() = job.parameters;
  WriteDebugLine(QStringLiteral("%1 ms - Total Time Taken using %2 threads (KW_DEBUG=%3)")
                     .arg(double(float(totalWatch.ElapsedMs())), 0, 'g', 6)
                     .arg(renderer.ThreadCount())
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
  const RenderedFilter* filter = job.filter.get();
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
