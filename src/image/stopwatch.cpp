/*
 * Sums finished intervals in raw counter units and adds the open interval only on reading, so a
 * running watch can be polled without disturbing it.
 */
#include "image/stopwatch.h"

#include <chrono>

namespace {
int64_t SteadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

Stopwatch::Stopwatch() : Stopwatch(&SteadyNanoseconds, 1000000) {}

Stopwatch::Stopwatch(Counter counter, int64_t countsPerMs)
    : countsPerMs_(countsPerMs), counter_(counter) {}

void Stopwatch::Start() {
  if (running_) accumulatedCounts_ = 0;
  startCount_ = counter_();
  running_ = true;
}

void Stopwatch::Stop() {
  // Adding the interval again would count it twice.
  if (!running_) return;
  accumulatedCounts_ += counter_() - startCount_;
  running_ = false;
}

void Stopwatch::Reset() {
  accumulatedCounts_ = 0;
  if (running_) startCount_ = counter_();
}

int64_t Stopwatch::ElapsedMs() const {
  const int64_t current = running_ ? counter_() - startCount_ : 0;
  // Dividing the sum, not each interval, keeps the fractions: two intervals of 0.6 ms read as 1
  // ms, not 0.
  return (accumulatedCounts_ + current) / countsPerMs_;
}
