// A clock for tests whose time moves only when the test advances it. The due
// timers then fire in order of their due time (ties in arming order), each
// at its own instant, on the test's thread; a repeating timer fires once per
// period passed, and a timer re-armed inside its callback fires again in
// the same advance when it falls due within it. A timer of 0 ms fires once
// per Advance, as a zero timer fires once per pass of an event loop.
//
// Installs itself as the current clock and restores the previous one when
// destroyed. Handles may outlive it; they are then inert.
#pragma once

#include <QDateTime>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "ui/services/clock.h"

class TestClock : public IClock {
 public:
  // Monotonic time 0 at local start.
  explicit TestClock(const QDateTime& localStart = DefaultLocalStart());
  ~TestClock() override;
  TestClock(const TestClock&) = delete;
  TestClock& operator=(const TestClock&) = delete;

  // 2024-03-01 12:00 local time.
  static QDateTime DefaultLocalStart();

  // Moves time forward by ms (negative counts as 0), firing what falls due.
  void Advance(int64_t ms);
  // Armed timers and pending single shots.
  int ArmedTimerCount() const;
  // Milliseconds until the next timer falls due; -1 when none is armed.
  int64_t NextDueInMs() const;

  int64_t ElapsedMs() const override { return now_.load(); }
  QDateTime LocalDateTime() const override { return localStart_.addMSecs(now_.load()); }
  std::unique_ptr<ClockTimer> CreateTimer(QObject* context, Repeat repeat,
                                          std::function<void()> callback) override;
  void SingleShot(int delayMs, QObject* context, std::function<void()> callback) override;

  struct Entry;

 private:
  friend class TestClockTimer;
  void Arm(Entry& entry, int intervalMs);
  void Remove(const Entry* entry);
  std::shared_ptr<Entry> NextDue(int64_t until) const;

  QDateTime localStart_;
  std::atomic<int64_t> now_{0};
  uint64_t armings_ = 0;
  uint64_t advances_ = 0;
  std::vector<std::shared_ptr<Entry>> entries_;
  IClock* previous_ = nullptr;
};
