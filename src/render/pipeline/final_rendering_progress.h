// What connects the full render's map-reduce with the user: the reduce of
// task codes, one monotonic progress value over blocks and stages, the
// abort tester the tasks poll and the per-stage proxy whose timer slot asks
// the delegate for a cancel and passes the progress on.
//
// Only the abort flag and the tasks' progress values cross threads (both
// atomic); everything else runs on the render's thread.
#pragma once

#include <QObject>
#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "image/kw_result.h"
#include "image/progress.h"
#include "image/rect.h"
#include "image/render_exception.h"
#include "params/process_task.h"
#include "render/pipeline/render_stage.h"

struct FinalRenderingJob;

// Reduce of every stage map-reduce: -108 over -1 over 1 over 0, in any order.
inline void ReduceStageResult(KWResult& accumulated, const KWResult& taskResult) {
  ReduceResultByPriority(accumulated, taskResult);
}

// Progress within the current block, mapped onto the block's share of the
// whole render (its area over the total); never goes back.
class FinalRenderingProgress : public ProgressUpdateSink {
 public:
  explicit FinalRenderingProgress(std::vector<Rect> blocks);
  void SetProgress(double fraction) override;
  void SetBlock(int index);

  int32_t largestValue = 0;
  int32_t currentBlock = 0;
  int32_t blockCount = 0;
  int32_t valueScale = 1000;
  std::vector<double> blockWeights;
  double completedWeight = 0.0;
};

// The render's own cancel flag: a member, so a render never sees another's.
class FinalRenderingAbort : public AbortTester {
 public:
  FinalRenderingAbort() = default;
  bool IsAborted() override { return aborted_.load(std::memory_order_relaxed); }
  void ThrowIfAborted() override {
    if (IsAborted()) throw RenderAbortException();
  }
  void SetAborted() { aborted_.store(true, std::memory_order_relaxed); }

 private:
  std::atomic<bool> aborted_{false};
};

// The timer slot of one stage. Moc wants a class without template
// parameters, so the depth lives in the task minimum below.
class FinalRenderingProxy : public QObject {
  Q_OBJECT

 public:
  FinalRenderingProxy(FinalRenderingAbort* abortTester, const FinalRenderingJob* job,
                      std::shared_ptr<ProgressRange> stageRange, FinalRenderingProgress* progress,
                      QObject* parent);

 public slots:
  // Polls the delegate (a cancel or a throwing delegate sets the flag) and
  // reports the slowest task's fraction; silent once aborted.
  void update();

 protected:
  // Lowest fraction over the tasks' RenderStageTaskProgress sinks; 1 for none.
  virtual double SlowestTask() const = 0;

 private:
  FinalRenderingAbort* abortTester_;
  const FinalRenderingJob* job_;
  std::shared_ptr<ProgressRange> stageRange_;
  FinalRenderingProgress* progress_;
};

template <typename T>
class StageProgressProxy : public FinalRenderingProxy {
 public:
  StageProgressProxy(FinalRenderingAbort* abortTester, const FinalRenderingJob* job,
                     const TaskList<T>* tasks, std::shared_ptr<ProgressRange> stageRange,
                     FinalRenderingProgress* progress, QObject* parent)
      : FinalRenderingProxy(abortTester, job, std::move(stageRange), progress, parent), tasks_(tasks) {}

 protected:
  double SlowestTask() const override {
    double slowest = 1.0;
    for (const auto& task : *tasks_) {
      const std::shared_ptr<ProgressUpdateSink> sink = task->GetProgressSink();
      if (auto* p = dynamic_cast<RenderStageTaskProgress*>(sink.get()))
        slowest = std::min(slowest, p->Fraction());
    }
    return slowest;
  }

 private:
  const TaskList<T>* tasks_;
};

class Uint8Proxy : public StageProgressProxy<unsigned char> {
  using StageProgressProxy::StageProgressProxy;
};
class Uint16Proxy : public StageProgressProxy<unsigned short> {
  using StageProgressProxy::StageProgressProxy;
};
