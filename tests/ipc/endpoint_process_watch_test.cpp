// The peer-alive test by both of its methods, for a child that runs, one
// that has ended but is not reaped (a zombie answers kill(pid, 0)), and one
// that is gone altogether.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "ipc/process_watch.h"
#include "support/ipc/forked_peer.h"

namespace {

using Method = ProcessWatch::Method;

struct MethodCase {
  const char* name;
  Method method;
};
// Each test runs its checks once per row, so both methods must give the same answers; the name
// tells a failure which one broke.
const MethodCase kMethods[] = {{"pidfd", Method::kPidfd}, {"/proc", Method::kProcStat}};

TEST(ProcessWatch, FollowsTheChildThroughItsEnd) {
  for (const MethodCase& m : kMethods) {
    SCOPED_TRACE(m.name);
    // The child exits 0 after hearing 'q' and 1 if ten seconds pass without it, so reaping 0 shows
    // that it ended on request.
    ForkedPeer child([](ForkedPeer& self) { return self.Hear('q', 10000) ? 0 : 1; });
    ProcessWatch watch(child.Pid(), m.method);
    EXPECT_TRUE(watch.IsRunning());
    child.Say('q');
    ASSERT_TRUE(child.WaitEndedKeepZombie(5000));
    ASSERT_EQ(kill(child.Pid(), 0), 0) << "a zombie still answers kill";
    EXPECT_FALSE(watch.IsRunning());
    EXPECT_EQ(child.Reap(5000), 0);
    EXPECT_FALSE(watch.IsRunning()) << "ended stays ended";
  }
}

TEST(ProcessWatch, AZombieOrAGoneProcessWatchedLateHasEnded) {
  for (const MethodCase& m : kMethods) {
    SCOPED_TRACE(m.name);
    ForkedPeer child([](ForkedPeer&) { return 0; });
    ASSERT_TRUE(child.WaitEndedKeepZombie(5000));
    EXPECT_FALSE(ProcessWatch(child.Pid(), m.method).IsRunning()) << "zombie";
    // Taken before the reap, because the second watch starts from a bare number whose process is
    // already gone.
    const pid_t pid = child.Pid();
    ASSERT_EQ(child.Reap(5000), 0);
    EXPECT_FALSE(ProcessWatch(pid, m.method).IsRunning()) << "reaped";
  }
}

// Zero stands for no known peer and must not look like a dead one. To kill(), 0 and -5 would mean
// process groups, so neither can be passed on as an ordinary pid.
TEST(ProcessWatch, NoPidCountsAsRunningANegativeOneNever) {
  for (const MethodCase& m : kMethods) {
    EXPECT_TRUE(ProcessWatch(0, m.method).IsRunning()) << m.name;
    EXPECT_TRUE(ProcessWatch(getpid(), m.method).IsRunning()) << m.name;
    EXPECT_FALSE(ProcessWatch(-5, m.method).IsRunning()) << m.name;
  }
}

}  // namespace
