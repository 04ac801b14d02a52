/*
 * Turns elapsed clock time into eased frame numbers. start notes the time and arms a repeating
 * timer; each Tick recomputes the frame from the elapsed time, so late ticks skip frames rather
 * than stretch the run. The tick at or past the duration stops the timer and reports the end.
 */
#include "ui/masks/clock_time_line.h"

#include "ui/services/clock.h"

namespace {
constexpr int kUpdateIntervalMs = 40;
}  // namespace

ClockTimeLine::ClockTimeLine(int durationMs, int startFrame, int endFrame, QObject* parent)
    : QObject(parent),
      durationMs_(durationMs > 0 ? durationMs : 1),
      startFrame_(startFrame),
      endFrame_(endFrame),
      currentFrame_(startFrame),
      timer_(CurrentClock().CreateTimer(this, IClock::Repeat::kRepeating, [this] { Tick(); })) {}

ClockTimeLine::~ClockTimeLine() = default;

bool ClockTimeLine::IsRunning() const { return timer_ && timer_->IsActive(); }

int ClockTimeLine::FrameForTime(int64_t elapsedMs) const {
  const int64_t clamped = elapsedMs < 0 ? 0 : elapsedMs > durationMs_ ? durationMs_ : elapsedMs;
  // Frames 0..11 at half the duration give 5.5, truncated to 5.
  const qreal value = curve_.valueForProgress(qreal(clamped) / qreal(durationMs_));
  return startFrame_ + int(qreal(endFrame_ - startFrame_) * value);
}

void ClockTimeLine::start() {
  if (IsRunning()) return;
  startedMs_ = CurrentClock().ElapsedMs();
  currentFrame_ = startFrame_;
  timer_->Start(kUpdateIntervalMs);
}

void ClockTimeLine::stop() {
  if (timer_) timer_->Stop();
}

void ClockTimeLine::Tick() {
  const int64_t elapsed = CurrentClock().ElapsedMs() - startedMs_;
  const int frame = FrameForTime(elapsed);
  const bool done = elapsed >= durationMs_;
  // Stopping before the signals lets a finished slot call start, which does nothing while the
  // timer is active.
  if (done) timer_->Stop();
  if (frame != currentFrame_) {
    currentFrame_ = frame;
    emit frameChanged(frame);
  }
  if (done) emit finished();
}
