/*
 * Drives a stopwatch with a hand-moved counter, so elapsed times can be checked exactly without
 * sleeping; the last test alone uses the default clock. The counter is one global that FakeWatch
 * sets to zero, so making a second fake watch also moves time back for the first.
 */
#include "image/stopwatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// A hand-driven counter, one count per microsecond.
int64_t fakeNow = 0;
int64_t FakeCounter() { return fakeNow; }
constexpr int64_t kCountsPerMs = 1000;

Stopwatch FakeWatch() {
  fakeNow = 0;
  return Stopwatch(&FakeCounter, kCountsPerMs);
}

void AdvanceMs(double ms) { fakeNow += int64_t(ms * kCountsPerMs); }

TEST(StopwatchTest, AccumulatesAcrossStartAndStop) {
  Stopwatch watch = FakeWatch();
  EXPECT_FALSE(watch.IsRunning());
  EXPECT_EQ(watch.ElapsedMs(), 0);
  watch.Start();
  AdvanceMs(5);
  watch.Stop();
  AdvanceMs(100);  // stopped time does not count
  watch.Start();
  AdvanceMs(3);
  EXPECT_EQ(watch.ElapsedMs(), 8);  // running: the current interval counts too
  watch.Stop();
  EXPECT_EQ(watch.ElapsedMs(), 8);
}

TEST(StopwatchTest, StartingARunningWatchRestartsFromZero) {
  Stopwatch watch = FakeWatch();
  watch.Start();
  AdvanceMs(5);
  watch.Stop();
  watch.Start();
  AdvanceMs(4);
  // Start on the stopped watch kept the first 5 ms, but this one finds it running and discards
  // both 5 and 4, leaving 2.
  watch.Start();
  AdvanceMs(2);
  EXPECT_EQ(watch.ElapsedMs(), 2);
}

TEST(StopwatchTest, StoppingAStoppedWatchChangesNothing) {
  Stopwatch watch = FakeWatch();
  watch.Start();
  AdvanceMs(5);
  watch.Stop();
  AdvanceMs(20);
  watch.Stop();
  EXPECT_EQ(watch.ElapsedMs(), 5);
  Stopwatch fresh = FakeWatch();
  AdvanceMs(7);
  fresh.Stop();
  EXPECT_EQ(fresh.ElapsedMs(), 0);
}

TEST(StopwatchTest, ResetClearsAndARunningWatchGoesOn) {
  Stopwatch watch = FakeWatch();
  watch.Start();
  AdvanceMs(5);
  watch.Reset();
  EXPECT_TRUE(watch.IsRunning());
  AdvanceMs(3);
  // Reset dropped the 5 ms already run and began a new interval, so this is 3, not 8.
  EXPECT_EQ(watch.ElapsedMs(), 3);
  watch.Stop();
  watch.Reset();
  EXPECT_EQ(watch.ElapsedMs(), 0);
}

TEST(StopwatchTest, WholeMillisecondsTruncate) {
  Stopwatch watch = FakeWatch();
  watch.Start();
  AdvanceMs(2.999);
  // About 2999 counts at 1000 per ms: cut to 2, not rounded to 3.
  EXPECT_EQ(watch.ElapsedMs(), 2);
}

TEST(StopwatchTest, SteadyClockCountsAtLeastTheTimeSlept) {
  Stopwatch watch;
  watch.Start();
  std::this_thread::sleep_for(std::chrono::milliseconds(15));
  watch.Stop();
  // sleep_for may oversleep, so only a lower bound holds.
  EXPECT_GE(watch.ElapsedMs(), 15);
}

}  // namespace
