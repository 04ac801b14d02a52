// Stage and task bases: every medium renders as a Setup, a Masking and a
// Render stage, each cutting its work into tasks that one map-reduce runs.
//
// A task's Run fails only by throwing; ProcessTask<T> turns that into a
// KWResult. Stages hold a non-owning pointer to their pipeline and reach the
// pipeline data through it at every call. No threads here.
#pragma once

#include <memory>
#include <vector>

#include "image/image.h"
#include "image/image_buffer.h"
#include "image/pixel_format.h"
#include "image/progress.h"
#include "image/rect.h"
#include "render/pipeline/render_context.h"

template <typename T>
class DauberyRenderPipeline;
template <typename T>
class RenderStage;

template <typename T>
class RenderStageTask {
 public:
  RenderStageTask(RenderStage<T>* stage, const RenderContext<T>* context)
      : stage(stage), context(context) {}
  virtual ~RenderStageTask() = default;
  RenderStageTask(const RenderStageTask&) = delete;
  RenderStageTask& operator=(const RenderStageTask&) = delete;

  virtual void Run() {}
  virtual std::shared_ptr<ProgressUpdateSink> GetProgressSink() const { return progressSink; }
  virtual void SetProgressSink(std::shared_ptr<ProgressUpdateSink> sink) {
    progressSink = std::move(sink);
  }

  RenderStage<T>* stage;                   // not owned
  const RenderContext<T>* context;         // not owned
  std::shared_ptr<ProgressUpdateSink> progressSink;

 protected:
  void ReportProgress(double fraction) const {
    if (progressSink) progressSink->SetProgress(fraction);
  }
};

// A task over one piece of the output; tileImage shares the block's pixels.
template <typename T>
class TileRenderStageTask : public RenderStageTask<T> {
 public:
  using RenderStageTask<T>::RenderStageTask;
  std::shared_ptr<Image<T>> tileImage;
};

template <typename T>
using TaskList = std::vector<std::shared_ptr<RenderStageTask<T>>>;

template <typename T>
class RenderStage {
 public:
  explicit RenderStage(DauberyRenderPipeline<T>* pipeline) : pipeline(pipeline) {}
  virtual ~RenderStage() = default;
  RenderStage(const RenderStage&) = delete;
  RenderStage& operator=(const RenderStage&) = delete;

  virtual TaskList<T> CreateTasks(int threadCount, RenderContext<T>& context) = 0;
  // maskRect and outputSize are handed on by every producer; no stage reads them.
  virtual void GetRequiredInputRect(const Rect& outputRect, const Rect& maskRect,
                                    const RenderContext<T>& context, const Point& outputSize,
                                    Rect& result) {
    (void)outputRect, (void)maskRect, (void)context, (void)outputSize, (void)result;
  }
  // A non-null buffer must be filled with the whole source at its size before
  // the tasks run.
  virtual KWImageBuffer* Prepare(const PixelFormat& format, RenderContext<T>& context) {
    (void)format, (void)context;
    return nullptr;
  }
  virtual double GetProgressWeight(const RenderContext<T>& context) const {
    (void)context;
    return 1.0;
  }
  // True when the tasks together write every pixel of the block from the
  // input: the runner then leaves the block as it is instead of copying the
  // input into it first, a pass over the whole picture that every task
  // would overwrite.
  virtual bool WritesWholeBlock() const { return false; }

  DauberyRenderPipeline<T>* pipeline;  // not owned
};

// Share of the small-region boost: 1 up to 500 x 500 pixels of filterRect,
// falling with the area beyond; 0 for a negative area.
double SmallRegionFactor(const Rect& filterRect);
inline double SetupStageWeight(const Rect& filterRect) { return 0.05 + 0.25 * SmallRegionFactor(filterRect); }
inline double RenderStageWeight(const Rect& filterRect) { return 0.95 - 0.25 * SmallRegionFactor(filterRect); }
constexpr double kMaskingStageWeight = 0.0;

// The input rectangle of every Setup and Masking stage: none.
inline void EmptyRequiredInputRect(Rect& result) { result.Clear(); }
