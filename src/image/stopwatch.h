// Elapsed wall time in milliseconds for the preview, the mask painter and the
// final render's timing output. Belongs to whoever times with it; no lock.
#pragma once

#include <cstdint>

class Stopwatch {
 public:
  // A monotonic counter and its counts per millisecond; tests inject a fake.
  using Counter = int64_t (*)();

  // Stopped, nothing counted, on the steady clock in nanoseconds.
  Stopwatch();
  Stopwatch(Counter counter, int64_t countsPerMs);

  // Starts a stopped watch, keeping what it counted; restarts a running one
  // from zero.
  void Start();
  // Ends the current interval; a stopped watch stays as it is.
  void Stop();
  // Clears the counted time; a running watch goes on from now.
  void Reset();
  int64_t ElapsedMs() const;
  bool IsRunning() const { return running_; }

 private:
  bool running_ = false;
  int64_t startCount_ = 0;
  int64_t accumulatedCounts_ = 0;
  int64_t countsPerMs_ = 1;
  Counter counter_ = nullptr;
};
