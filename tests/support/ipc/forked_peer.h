// A second process for link tests, without Qt: fork, a byte channel each way
// for "reached point X" / "go on", kill at a point, then reap the child or
// leave it a zombie. Every wait is bounded.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "ipc/link_timings.h"

class ForkedPeer {
 public:
  // Forks; the child runs `body` and ends with its result as exit code
  // (_exit, so no test teardown runs there). A child that throws ends with 99.
  explicit ForkedPeer(std::function<int(ForkedPeer& self)> body);
  // Kills and reaps a child still present.
  ~ForkedPeer();
  ForkedPeer(const ForkedPeer&) = delete;
  ForkedPeer& operator=(const ForkedPeer&) = delete;

  pid_t Pid() const { return pid_; }
  bool IsChild() const { return inChild_; }

  // Child side: tells the parent a point was reached; waits for the parent's word.
  void Tell(char point);
  bool Hear(char word, int timeoutMs);

  // Parent side: waits for the child's point; tells the child to go on.
  bool WaitFor(char point, int timeoutMs);
  void Say(char word);

  // SIGKILL; the child stays a zombie until Reap.
  void Kill();
  // Waits for the child's end without reaping it: it stays a zombie.
  bool WaitEndedKeepZombie(int timeoutMs);
  // Waits for the child's end: its exit code, 128 + signal when killed, -1 when
  // it did not end within timeoutMs.
  int Reap(int timeoutMs);

 private:
  static bool ReadByte(int fd, char expected, int timeoutMs);

  pid_t pid_ = -1;
  bool inChild_ = false;
  bool reaped_ = false;
  int toParent_[2] = {-1, -1};
  int toChild_[2] = {-1, -1};
};

// Waits (bounded) until `count` waiters are registered on the named condition
// of `server`, as read from its segment.
bool WaitForConditionWaiters(const std::string& server, const std::string& condition, int count, int timeoutMs);

// Segment names in /dev/shm that start with `start`.
std::vector<std::string> SegmentsStartingWith(const std::string& start);

// Sets DAUBERY_IPC_PREFIX to a prefix of this test and this process for its
// life, and removes whatever segments of that prefix are left at the end.
class TestLinkPrefix {
 public:
  TestLinkPrefix();
  ~TestLinkPrefix();
  TestLinkPrefix(const TestLinkPrefix&) = delete;
  TestLinkPrefix& operator=(const TestLinkPrefix&) = delete;

  const std::string& Prefix() const { return prefix_; }
  // Every segment of this prefix (all servers), sorted.
  std::vector<std::string> Segments() const;

 private:
  std::string prefix_;
};

// Link times cut down so that time-outs, slices and liveness checks happen
// within a test's patience; the clock stays the monotonic one.
LinkTimings ShortLinkTimings();

// True when the tests run as root: killing and other-user cases need it.
bool RunningAsRoot();
