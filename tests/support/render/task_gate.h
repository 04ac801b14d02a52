// Holds the tasks of one stage of the test media until the test opens the
// gate or the render is cancelled; every wait is bounded.
#pragma once

#include <QDeadlineTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "render/test_media.h"

namespace test_media {

class TaskGate {
 public:
  // With throwOnAbort, a task let go by a cancel ends as an aborted task.
  void Arm(int stage, bool throwOnAbort = false) {
    GetHooks().onTask = [this, stage, throwOnAbort](int s, int, AbortTester* abort) {
      if (s != stage) return;
      ++entered;
      const QDeadlineTimer deadline(kHoldMs);
      std::unique_lock<std::mutex> guard(lock_);
      while (!open_ && !(abort && abort->IsAborted()) && !deadline.hasExpired())
        opened_.wait_for(guard, std::chrono::milliseconds(5));
      guard.unlock();
      if (throwOnAbort && abort) abort->ThrowIfAborted();
    };
  }
  void Open() {
    std::lock_guard<std::mutex> guard(lock_);
    open_ = true;
    opened_.notify_all();
  }
  // Tasks that reached the gate.
  std::atomic<int> entered{0};

 private:
  static constexpr int kHoldMs = 20000;
  std::mutex lock_;
  std::condition_variable opened_;
  bool open_ = false;
};

}  // namespace test_media
