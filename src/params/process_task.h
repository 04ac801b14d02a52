// The boundary between render tasks and result codes, and the preview's
// abort tester and progress sinks.
//
// ProcessTask is the map function of the map-reduce job over one stage's
// tasks: it runs a task and turns whatever leaves it into a KWResult, so one
// failing task never stops the others; the job reduces the codes with
// ReduceResultByPriority (-108 over -1 over 1 over 0). ThrowForResult goes
// the other way, for set-up tasks that run nested jobs. No Qt here.
#pragma once

#include <atomic>
#include <memory>
#include <new>
#include <utility>

#include "image/kw_result.h"
#include "image/progress.h"
#include "image/render_exception.h"

template <typename T>
class RenderStageTask;

// The map functor of a stage's map-reduce over the tasks of channel type T
// (the preview's 8-bit one is ProcessTask<unsigned char>). Also takes any
// pointer-like task with Run(). Stateless; safe on any number of pool
// threads at once.
template <typename T = unsigned char>
struct ProcessTask {
  using result_type = KWResult;  // QtConcurrent's map functors need it

  KWResult operator()(std::shared_ptr<RenderStageTask<T>> task) const { return RunTask(std::move(task)); }
  template <class TaskPtr>
  KWResult operator()(TaskPtr task) const {
    return RunTask(std::move(task));
  }

 private:
  template <class TaskPtr>
  static KWResult RunTask(TaskPtr task) {
    KWResult result = KWResult::kDone;
    // bad_alloc first, and the abort before the failures it derives from.
    try {
      task->Run();
    } catch (const std::bad_alloc&) {
      result = KWResult::kOutOfMemory;
    } catch (const RenderAbortException&) {
      result = KWResult::kAborted;
    } catch (...) {
      result = KWResult::kFailed;
    }
    task = TaskPtr();  // the task goes before the result is reduced
    return result;
  }
};

// 0 returns; 1 throws RenderAbortException; -108 std::bad_alloc; anything
// else RenderException.
inline void ThrowForResult(const KWResult& result) {
  switch (result.Code()) {
    case KWResult::kDone: return;
    case KWResult::kAborted: throw RenderAbortException();
    case KWResult::kOutOfMemory: throw std::bad_alloc();
    default: throw RenderException();
  }
}

// A preview tile's tester: the tile raises the flag on the GUI thread when
// it cancels, pool threads poll it.
class PreviewRenderAbortTester : public AbortTester {
 public:
  bool IsAborted() override { return flag_.load(std::memory_order_acquire) != 0; }
  void ThrowIfAborted() override {
    if (IsAborted()) throw RenderAbortException();
  }
  void SetAborted(bool aborted) { flag_.store(aborted ? 1 : 0, std::memory_order_release); }

 private:
  std::atomic<int> flag_{0};
};

// The last fraction a task reported; one writer (the task's thread), read by
// the owner on the GUI thread while the task runs. The tag keeps the two
// sinks below distinct types.
template <int Tag>
class LastFractionProgress : public ProgressUpdateSink {
 public:
  void SetProgress(double fraction) override {
    fraction_.store(fraction, std::memory_order_relaxed);
  }
  double Fraction() const { return fraction_.load(std::memory_order_relaxed); }

 private:
  std::atomic<double> fraction_{0.0};
};

// A stage task's sink.
class RenderStageTaskProgress : public LastFractionProgress<0> {};

// A thumbnail worker's single task. Deliberately not derived from
// RenderStageTaskProgress: the stage owners' progress sums skip it.
class RenderStageTaskProgressSingle : public LastFractionProgress<1> {};
