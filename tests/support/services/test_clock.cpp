/*
 * Keeps simulated time in now_ and a list of entries, one for each timer or single shot. Handles
 * and the clock share an entry, and its clock pointer tells a handle whether the clock still
 * exists. Advance repeatedly asks NextDue for the earliest entry, moves now_ to its due time and
 * runs its callback, which may arm, stop or destroy timers.
 */
#include "services/test_clock.h"

#include <QDate>
#include <QPointer>
#include <algorithm>

struct TestClock::Entry {
  TestClock* clock = nullptr;
  QPointer<QObject> context;
  std::function<void()> callback;
  bool repeating = false;
  bool oneOff = false;  // a SingleShot post, owned by the clock
  bool active = false;
  int intervalMs = 0;
  int64_t due = 0;
  // Number of the latest arming, which breaks ties between equal due times.
  uint64_t armedAs = 0;
  // The advance it last fired in: a zero timer fires once per advance, so
  // one that re-arms itself cannot spin.
  uint64_t firedInAdvance = 0;
};

class TestClockTimer : public ClockTimer {
 public:
  explicit TestClockTimer(std::shared_ptr<TestClock::Entry> entry) : entry_(std::move(entry)) {}
  // Stop leaves the entry listed for a later Start; only the handle's end takes it out. A null
  // clock means the clock went first.
  ~TestClockTimer() override {
    if (entry_->clock) entry_->clock->Remove(entry_.get());
    entry_->clock = nullptr;
  }

  void Start(int intervalMs) override {
    if (entry_->clock) entry_->clock->Arm(*entry_, intervalMs);
  }
  void Stop() override { entry_->active = false; }
  bool IsActive() const override { return entry_->active; }
  int IntervalMs() const override { return entry_->intervalMs; }
  bool IsRepeating() const override { return entry_->repeating; }

 private:
  std::shared_ptr<TestClock::Entry> entry_;
};

TestClock::TestClock(const QDateTime& localStart)
    : localStart_(localStart), previous_(SetCurrentClock(this)) {}

TestClock::~TestClock() {
  SetCurrentClock(previous_);
  // Handles that outlive the clock still hold their entries: cleared here, their Start does
  // nothing and IsActive is false.
  for (const std::shared_ptr<Entry>& entry : entries_) {
    entry->clock = nullptr;
    entry->active = false;
  }
}

QDateTime TestClock::DefaultLocalStart() {
  return QDate(2024, 3, 1).startOfDay().addSecs(12 * 3600);
}

std::unique_ptr<ClockTimer> TestClock::CreateTimer(QObject* context, Repeat repeat,
                                                   std::function<void()> callback) {
  auto entry = std::make_shared<Entry>();
  entry->clock = this;
  entry->context = context;
  entry->callback = std::move(callback);
  entry->repeating = repeat == Repeat::kRepeating;
  entries_.push_back(entry);
  return std::make_unique<TestClockTimer>(entry);
}

void TestClock::SingleShot(int delayMs, QObject* context, std::function<void()> callback) {
  auto entry = std::make_shared<Entry>();
  entry->clock = this;
  entry->context = context;
  entry->callback = std::move(callback);
  entry->oneOff = true;
  entries_.push_back(entry);
  Arm(*entry, delayMs);
}

// Arming again replaces the old due time and takes a new number, so the timer goes behind others
// due at the same instant.
void TestClock::Arm(Entry& entry, int intervalMs) {
  entry.intervalMs = std::max(0, intervalMs);
  entry.due = now_.load() + entry.intervalMs;
  entry.armedAs = ++armings_;
  entry.active = true;
}

void TestClock::Remove(const Entry* entry) {
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [entry](const std::shared_ptr<Entry>& e) { return e.get() == entry; }),
                 entries_.end());
}

// Searches afresh on each call, so no iterator is held while a callback changes entries_.
std::shared_ptr<TestClock::Entry> TestClock::NextDue(int64_t until) const {
  std::shared_ptr<Entry> next;
  for (const std::shared_ptr<Entry>& entry : entries_) {
    if (!entry->active || entry->due > until) continue;
    if (entry->intervalMs == 0 && entry->firedInAdvance == advances_) continue;
    if (!next || entry->due < next->due ||
        (entry->due == next->due && entry->armedAs < next->armedAs))
      next = entry;
  }
  return next;
}

// A repeating 10 ms timer armed at 0 fires at 10 and 20 during Advance(25); time ends at 25 with
// the next due at 30.
void TestClock::Advance(int64_t ms) {
  const int64_t until = now_.load() + std::max<int64_t>(0, ms);
  // Counted before the search: with both counters still 0, a new zero timer would look as if it
  // had already fired.
  ++advances_;
  while (const std::shared_ptr<Entry> entry = NextDue(until)) {
    // A repeating zero timer keeps the due time of its arming, which may lie in the past; the
    // maximum keeps time from running back.
    now_.store(std::max(now_.load(), entry->due));
    entry->firedInAdvance = advances_;
    // Settled before the callback runs, so a Start or Stop made inside it has the last word.
    if (entry->repeating)
      entry->due += entry->intervalMs;
    else
      entry->active = false;
    if (entry->oneOff) Remove(entry.get());
    // The context went away: the timer stays silent, as a Qt connection would.
    if (!entry->context) {
      entry->active = false;
      continue;
    }
    // entry is held here, so a callback may destroy its own handle.
    entry->callback();
  }
  now_.store(until);
}

int TestClock::ArmedTimerCount() const {
  return int(std::count_if(entries_.begin(), entries_.end(),
                           [](const std::shared_ptr<Entry>& e) { return e->active; }));
}

int64_t TestClock::NextDueInMs() const {
  int64_t next = -1;
  for (const std::shared_ptr<Entry>& entry : entries_)
    if (entry->active && (next < 0 || entry->due < next)) next = entry->due;
  return next < 0 ? -1 : next - now_.load();
}
