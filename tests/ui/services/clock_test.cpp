/*
 * Drives the manually advanced test clock through timers, one-shot posts, stopwatches and its own
 * installation as the current clock, then checks the system clock once against a real Qt event
 * loop. On a TestClock time moves only when a test calls Advance, so each expectation is exact:
 * the callbacks log a name with the clock's elapsed milliseconds, and the test compares the list.
 * Constructing a TestClock makes it the current clock and destroying it puts the previous one
 * back, so the tests depend on scopes nesting properly.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

#include "services/test_clock.h"
#include "ui/services/clock.h"
#include "widgets/widget_test_app.h"

namespace {

// What fired, as "name@ms" in firing order.
struct FiringLog {
  QStringList entries;
  // The returned callback keeps a pointer to this log and a reference to the clock, so both must
  // still exist whenever a timer can fire. The name is copied into it.
  std::function<void()> Note(TestClock& clock, const QString& name) {
    // ElapsedMs is read when the callback runs, so the entry shows the clock's time at that
    // firing, not the time at the end of the advance: one Advance(26) still logs b at 10 and a at
    // 30.
    return [this, &clock, name] { entries << QStringLiteral("%1@%2").arg(name).arg(clock.ElapsedMs()); };
  }
};

TEST(TestClock, DueTimersFireInOrderOnlyWhenAdvanced) {
  TestClock clock;
  QObject owner;
  FiringLog log;
  auto a = clock.CreateTimer(&owner, IClock::Repeat::kSingleShot, log.Note(clock, "a"));
  auto b = clock.CreateTimer(&owner, IClock::Repeat::kSingleShot, log.Note(clock, "b"));
  auto c = clock.CreateTimer(&owner, IClock::Repeat::kRepeating, log.Note(clock, "c"));
  a->Start(30);
  b->Start(10);
  c->Start(10);  // ties with b: armed after it, fires after it
  clock.SingleShot(20, &owner, log.Note(clock, "post"));
  clock.SingleShot(0, &owner, log.Note(clock, "zero"));

  EXPECT_TRUE(log.entries.isEmpty()) << "nothing fires before an advance";
  // Three started timers plus two single shots; a pending single shot counts as armed just like a
  // timer with a handle.
  EXPECT_EQ(clock.ArmedTimerCount(), 5);
  EXPECT_EQ(clock.NextDueInMs(), 0);

  clock.Advance(0);
  EXPECT_EQ(log.entries, QStringList({"zero@0"}));
  clock.Advance(9);
  EXPECT_EQ(log.entries, QStringList({"zero@0"}));
  // The clock goes from 9 to 35, which covers the due times 10, 20 and 30. At 20 the repeating c
  // comes before post, and at 30 a comes before c, so a repeat keeps the place of its first start
  // among ties instead of moving behind timers armed before the repeat.
  clock.Advance(26);
  EXPECT_EQ(log.entries,
            QStringList({"zero@0", "b@10", "c@10", "c@20", "post@20", "a@30", "c@30"}));
  EXPECT_EQ(clock.ElapsedMs(), 35);
  // The repeating timer last fired at 30 and is next due at 40, which is 5 ms after 35.
  EXPECT_EQ(clock.NextDueInMs(), 5);
  EXPECT_EQ(clock.ArmedTimerCount(), 1) << "only the repeating timer stays armed";
  EXPECT_FALSE(a->IsActive());
  EXPECT_TRUE(c->IsActive());
  EXPECT_EQ(clock.LocalDateTime(), TestClock::DefaultLocalStart().addMSecs(35));
}

TEST(TestClock, RepeatingTimersFireOncePerPeriodAndStopAndRestart) {
  TestClock clock;
  QObject owner;
  FiringLog log;
  auto tick = clock.CreateTimer(&owner, IClock::Repeat::kRepeating, log.Note(clock, "t"));
  tick->Start(10);
  // A due time equal to the end of the advance still fires, so 100 ms at a period of 10 gives ten
  // firings, the last one at 100.
  clock.Advance(100);
  EXPECT_EQ(log.entries.size(), 10);
  EXPECT_EQ(log.entries.last(), "t@100");

  tick->Stop();
  clock.Advance(100);
  EXPECT_EQ(log.entries.size(), 10) << "a stopped timer stays silent";
  EXPECT_FALSE(tick->IsActive());

  // The clock stands at 200 here, so the next firing is at 210 and the advance ends at 215.
  tick->Restart();  // from now, with the last interval
  clock.Advance(15);
  EXPECT_EQ(log.entries.last(), "t@210");
  // Starting over at 215 drops the firing that was due at 220; with the new interval the next one
  // is at 265. The two advances below stop at 264 and then reach 265.
  tick->Start(50);  // a running timer starts over
  clock.Advance(49);
  EXPECT_EQ(log.entries.last(), "t@210");
  clock.Advance(1);
  EXPECT_EQ(log.entries.last(), "t@265");
  EXPECT_EQ(tick->IntervalMs(), 50);
  EXPECT_TRUE(tick->IsRepeating());
}

TEST(TestClock, CallbacksMayReArmStopOrDestroyTheirOwnTimer) {
  TestClock clock;
  QObject owner;
  FiringLog log;

  // A retry that re-arms itself twice, as a busy renderer does.
  int retries = 0;
  // Declared before it is assigned because the callback uses the handle through a reference. The
  // pointer is set by the time the callback runs, since nothing fires before an advance.
  std::unique_ptr<ClockTimer> retry;
  retry = clock.CreateTimer(&owner, IClock::Repeat::kSingleShot, [&] {
    log.entries << QStringLiteral("retry@%1").arg(clock.ElapsedMs());
    // Firings at 5 and 25 raise the count to 1 and 2 and arm the timer again; the one at 45 makes
    // it 3 and ends the chain.
    if (++retries < 3) retry->Start(20);
  });
  retry->Start(5);

  // Zero re-arms and zero repeats fire once per advance rather than spinning.
  int zeroTicks = 0;
  auto zeroTick = clock.CreateTimer(&owner, IClock::Repeat::kRepeating, [&] { ++zeroTicks; });
  zeroTick->Start(0);
  int zeros = 0;
  std::unique_ptr<ClockTimer> zero;
  zero = clock.CreateTimer(&owner, IClock::Repeat::kSingleShot, [&] {
    ++zeros;
    zero->Start(0);
  });
  zero->Start(0);

  // A repeating timer that stops itself, and one that destroys its handle.
  std::unique_ptr<ClockTimer> stopper;
  stopper = clock.CreateTimer(&owner, IClock::Repeat::kRepeating, [&] { stopper->Stop(); });
  stopper->Start(7);
  std::unique_ptr<ClockTimer> selfDestroying;
  selfDestroying = clock.CreateTimer(&owner, IClock::Repeat::kRepeating, [&] {
    log.entries << QStringLiteral("gone@%1").arg(clock.ElapsedMs());
    // The handle is destroyed while its own callback is running, so the clock must cope with a
    // timer that vanishes in mid-firing and must not arm its next period at 6.
    selfDestroying.reset();
  });
  selfDestroying->Start(3);

  clock.Advance(100);
  EXPECT_EQ(log.entries, QStringList({"gone@3", "retry@5", "retry@25", "retry@45"}));
  EXPECT_EQ(zeros, 1);
  EXPECT_EQ(zeroTicks, 1);
  EXPECT_FALSE(stopper->IsActive());
  // Each advance gives the zero timers one more firing, whatever its length: one from the 100 ms,
  // one from 0 and one from 7 make three.
  clock.Advance(0);
  clock.Advance(7);
  EXPECT_EQ(zeros, 3);
  EXPECT_EQ(zeroTicks, 3);
}

TEST(TestClock, GoneContextsAndGoneClocksFireNothing) {
  FiringLog log;
  std::unique_ptr<ClockTimer> orphan;
  {
    TestClock clock;
    EXPECT_EQ(&CurrentClock(), &clock);
    auto owner = std::make_unique<QObject>();
    clock.SingleShot(10, owner.get(), log.Note(clock, "post"));
    auto timer = clock.CreateTimer(owner.get(), IClock::Repeat::kRepeating, log.Note(clock, "t"));
    timer->Start(10);
    // Destroying the context object disarms both the single shot and the timer, although the
    // timer's handle is still held.
    owner.reset();
    clock.Advance(50);
    EXPECT_TRUE(log.entries.isEmpty());
    EXPECT_EQ(clock.ArmedTimerCount(), 0);

    // The handle is declared outside this block, so it outlives both its owner and the clock when
    // the block ends.
    QObject other;
    orphan = clock.CreateTimer(&other, IClock::Repeat::kSingleShot, [] {});
    orphan->Start(5);
  }
  EXPECT_EQ(dynamic_cast<TestClock*>(&CurrentClock()), nullptr) << "the system clock is back";
  // The handle outlived its clock: inert, and destroying it is safe.
  orphan->Start(1);
  EXPECT_FALSE(orphan->IsActive());
  orphan.reset();
}

TEST(TestClock, InstallsItselfAndDrivesStopwatches) {
  IClock* system = &CurrentClock();
  {
    TestClock outer;
    // The two clocks keep separate times: the inner one advances by 350 in all, yet the outer one
    // still reads 1000 afterwards.
    outer.Advance(1000);
    {
      TestClock inner;
      EXPECT_EQ(&CurrentClock(), &inner);
      // Taken while the inner clock is current, so advancing that clock is what moves the
      // stopwatch.
      Stopwatch watch = ClockStopwatch();
      watch.Start();
      inner.Advance(250);
      EXPECT_EQ(watch.ElapsedMs(), 250);
      watch.Stop();
      inner.Advance(100);
      EXPECT_EQ(watch.ElapsedMs(), 250);
    }
    EXPECT_EQ(&CurrentClock(), &outer);
    EXPECT_EQ(CurrentClockCounter(), 1000);
  }
  EXPECT_EQ(&CurrentClock(), system);
}

// The system clock's timers are Qt timers on the owner's thread; a zero
// timer fires on the next pass of the event loop.
TEST(SystemClock, TimersFireThroughTheEventLoop) {
  WidgetTestApp();
  IClock& clock = CurrentClock();
  ASSERT_EQ(dynamic_cast<TestClock*>(&clock), nullptr);
  QObject owner;
  int fired = 0;
  int posted = 0;
  auto timer = clock.CreateTimer(&owner, IClock::Repeat::kSingleShot, [&] { ++fired; });
  timer->Start(0);
  clock.SingleShot(0, &owner, [&] { ++posted; });
  EXPECT_TRUE(timer->IsActive());
  EXPECT_EQ(fired, 0) << "nothing fires before the event loop runs";

  QElapsedTimer bound;
  bound.start();
  // Ends as soon as both callbacks have run; the 5000 ms limit turns a timer that never fires into
  // a failed expectation below rather than a hang.
  while ((fired == 0 || posted == 0) && bound.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(posted, 1);
  EXPECT_FALSE(timer->IsActive());
}

}  // namespace
