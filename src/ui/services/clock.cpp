/*
 * Gives the interface its time and timers through one replaceable clock. CurrentClock returns the
 * installed clock, or a system clock built on Qt when none is installed, and callers create their
 * timers from it.
 */
#include "ui/services/clock.h"

#include <QElapsedTimer>
#include <QTimer>
#include <atomic>

namespace {

class QtClockTimer : public ClockTimer {
 public:
  QtClockTimer(QObject* context, IClock::Repeat repeat, std::function<void()> callback) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setSingleShot(repeat == IClock::Repeat::kSingleShot);
    // The context is the connection's receiver: once it is destroyed the callback no longer runs,
    // so a lambda may capture it.
    QObject::connect(&timer_, &QTimer::timeout, context, std::move(callback));
  }

  // Starting a running timer begins its interval anew. A negative interval counts as 0, which
  // fires on the next pass of the event loop.
  void Start(int intervalMs) override { timer_.start(qMax(0, intervalMs)); }
  void Stop() override { timer_.stop(); }
  bool IsActive() const override { return timer_.isActive(); }
  int IntervalMs() const override { return timer_.interval(); }
  bool IsRepeating() const override { return !timer_.isSingleShot(); }

 private:
  QTimer timer_;
};

class SystemClock : public IClock {
 public:
  SystemClock() { elapsed_.start(); }

  int64_t ElapsedMs() const override { return elapsed_.elapsed(); }
  QDateTime LocalDateTime() const override { return QDateTime::currentDateTime(); }

  std::unique_ptr<ClockTimer> CreateTimer(QObject* context, Repeat repeat,
                                          std::function<void()> callback) override {
    Q_ASSERT(context);
    return std::make_unique<QtClockTimer>(context, repeat, std::move(callback));
  }

  void SingleShot(int delayMs, QObject* context, std::function<void()> callback) override {
    Q_ASSERT(context);
    QTimer::singleShot(qMax(0, delayMs), Qt::PreciseTimer, context, std::move(callback));
  }

 private:
  QElapsedTimer elapsed_;
};

SystemClock& TheSystemClock() {
  static SystemClock clock;
  return clock;
}

// Null means the system clock.
std::atomic<IClock*> installedClock{nullptr};

}  // namespace

IClock& CurrentClock() {
  IClock* clock = installedClock.load(std::memory_order_acquire);
  return clock ? *clock : TheSystemClock();
}

// Returns the clock installed before, or null, so that a caller can put it back. Ownership is not
// taken: the clock must outlive its use here.
IClock* SetCurrentClock(IClock* clock) {
  return installedClock.exchange(clock, std::memory_order_acq_rel);
}

int64_t CurrentClockCounter() { return CurrentClock().ElapsedMs(); }
