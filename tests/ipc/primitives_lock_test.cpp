// Peer death around the queue's lock and conditions.
#include <gtest/gtest.h>
#include <sched.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "ipc/link_timings.h"
#include "ipc/message_queue.h"
#include "ipc/mutex.h"
#include "support/ipc/forked_peer.h"

namespace {

constexpr const char* kServer = "1742";
constexpr const char* kQueue = "kwipcreq17429876";
constexpr int kPeerBoundMs = 10000;
constexpr int kKilled = 128 + 9;

// One from "running", "sleeping", "zombie" ... : the state letter of /proc/<pid>/stat.
char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
}

// Waits (bounded) until the child sleeps in the kernel, i.e. inside its wait.
bool WaitUntilSleeping(pid_t pid, int timeoutMs) {
  const int64_t deadline = MonotonicMs() + timeoutMs;
  while (ProcessState(pid) != 'S') {
    if (MonotonicMs() >= deadline) return false;
    sched_yield();
  }
  return true;
}

TEST(NamedMutexTest, AChildKilledHoldingTheQueueLockLeavesItToTheNextLocker) {
  TestLinkPrefix prefix;
  MessageQueue queue(kServer, kQueue, kLinkSlotCount, kLinkSlotSize);
  ForkedPeer holder([&](ForkedPeer& self) {
    NamedMutex lock(kServer, std::string(kQueue) + "_mutex", IpcMode::kOpen);
    lock.Lock();
    self.Tell('L');
    self.Hear('x', kPeerBoundMs);  // killed before this ends
    return 0;
  });
  ASSERT_TRUE(holder.WaitFor('L', kPeerBoundMs));
  holder.Kill();
  // Unreaped: the lock is released when the process ends, not when it is reaped.
  ASSERT_TRUE(holder.WaitEndedKeepZombie(kPeerBoundMs));
  ASSERT_EQ(ProcessState(holder.Pid()), 'Z');

  // No wait at all: the dead holder's lock is taken over at once.
  NamedMutex lock(kServer, std::string(kQueue) + "_mutex", IpcMode::kOpen);
  EXPECT_TRUE(lock.TryLock());
  lock.Unlock();
  const int32_t selector = 5;
  EXPECT_TRUE(queue.Send(&selector, sizeof selector, 0));
  std::array<unsigned char, kLinkSlotSize> got{};
  EXPECT_TRUE(queue.TryReceive(got.data(), got.size()));
  EXPECT_EQ(holder.Reap(kPeerBoundMs), kKilled);
}

// With a process-shared pthread_cond the next signal after such a death can
// block for ever while holding the queue lock; the survivor's Send runs in a
// child so that a hang shows as a failure, not a stuck suite.
TEST(NamedConditionTest, AChildKilledInsideAReceiveWaitDoesNotHoldUpTheNextSend) {
  TestLinkPrefix prefix;
  MessageQueue queue(kServer, kQueue, kLinkSlotCount, kLinkSlotSize);
  ForkedPeer waiter([&](ForkedPeer&) {
    MessageQueue opened(kServer, kQueue);
    std::array<unsigned char, kLinkSlotSize> got{};
    opened.Receive(got.data(), got.size(), 60000);
    return 0;
  });
  ASSERT_TRUE(WaitForConditionWaiters(kServer, std::string(kQueue) + "_sentCond", 1, kPeerBoundMs));
  ASSERT_TRUE(WaitUntilSleeping(waiter.Pid(), kPeerBoundMs));
  waiter.Kill();
  ASSERT_EQ(waiter.Reap(kPeerBoundMs), kKilled);

  ForkedPeer sender([&](ForkedPeer&) {
    MessageQueue opened(kServer, kQueue);
    const int32_t selector = 23;
    return opened.Send(&selector, sizeof selector, 0) ? 0 : 2;
  });
  EXPECT_EQ(sender.Reap(kPeerBoundMs), 0);
  std::array<unsigned char, kLinkSlotSize> got{};
  ASSERT_TRUE(queue.TryReceive(got.data(), got.size()));
  int32_t selector = 0;
  std::memcpy(&selector, got.data(), sizeof selector);
  EXPECT_EQ(selector, 23);
}

TEST(MutexTest, TheSendLockIsRecursiveAndTryLockNeverWaits) {
  Mutex sendLock;
  sendLock.Lock();
  EXPECT_TRUE(sendLock.TryLock());  // the same thread again
  sendLock.Unlock();
  bool otherThreadGotIt = true;
  std::thread other([&] { otherThreadGotIt = sendLock.TryLock(); });
  other.join();
  EXPECT_FALSE(otherThreadGotIt);
  sendLock.Unlock();
}

TEST(NamedMutexTest, CreateNeverAttachesAndOpenNeedsTheCreator) {
  TestLinkPrefix prefix;
  const struct {
    const char* name;
    IpcMode mode;
    const char* text;
  } cases[] = {
      {"created twice", IpcMode::kCreate, "Cannot create NamedMutex"},
      {"missing", IpcMode::kOpen, "Cannot open NamedMutex"},
  };
  NamedMutex existing(kServer, "kwipcreq1742_mutex", IpcMode::kCreate);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = c.mode == IpcMode::kCreate ? "kwipcreq1742_mutex" : "kwipcrsp1742_mutex";
    try {
      NamedMutex lock(kServer, name, c.mode);
      ADD_FAILURE() << "made a lock";
    } catch (const std::runtime_error& failure) {
      EXPECT_STREQ(failure.what(), c.text);
    }
  }
}

}  // namespace
