// The clock service: every time reading and every timer of the window code
// goes through it, so tests drive time instead of sleeping. Monotonic time
// comes from QElapsedTimer (never the time of day, so nothing wraps at
// midnight); the local date-time is only for what the user reads.
//
// Timers are handles: the owner arms, stops and re-arms its timer and
// destroying the handle stops it. Callbacks run on the owner's thread (the
// thread that armed the timer, normally the GUI thread) and are dropped
// once their context object is destroyed. A handle is used from that one
// thread; ElapsedMs may be read from any thread.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QtGlobal>
#include <cstdint>
#include <functional>
#include <memory>

#include "image/stopwatch.h"

class ClockTimer {
 public:
  virtual ~ClockTimer() = default;

  // (Re)starts the countdown from now; a running timer starts over.
  virtual void Start(int intervalMs) = 0;
  // Starts again with the last interval.
  void Restart() { Start(IntervalMs()); }
  virtual void Stop() = 0;
  virtual bool IsActive() const = 0;
  virtual int IntervalMs() const = 0;
  virtual bool IsRepeating() const = 0;
};

class IClock {
 public:
  enum class Repeat { kSingleShot, kRepeating };

  virtual ~IClock() = default;

  // Milliseconds since the clock began; never goes back.
  virtual int64_t ElapsedMs() const = 0;
  virtual QDateTime LocalDateTime() const = 0;
  // A stopped timer calling callback on context's thread each time it
  // fires; nothing fires after context is gone. context must not be null.
  virtual std::unique_ptr<ClockTimer> CreateTimer(QObject* context, Repeat repeat,
                                                  std::function<void()> callback) = 0;
  // Fires once after delayMs and cleans up after itself; dropped when
  // context is destroyed first. For posts nobody needs to cancel.
  virtual void SingleShot(int delayMs, QObject* context, std::function<void()> callback) = 0;
};

// The process-wide clock; the system clock unless a test installed another.
IClock& CurrentClock();
// Installs clock (not owned; it must outlive its use); null returns to the
// system clock. Switch between tests, not while timers are armed.
// Answers the one installed before (null for the real one).
IClock* SetCurrentClock(IClock* clock);

// ElapsedMs of the current clock, as a Stopwatch counter in milliseconds.
int64_t CurrentClockCounter();
// A stopped Stopwatch counting on the current clock.
inline Stopwatch ClockStopwatch() { return Stopwatch(&CurrentClockCounter, 1); }
