/*
 * Runs a function in a forked child and lets test and child keep step through single bytes on two
 * pipes. The child uses Tell and Hear, the parent WaitFor and Say, and both waits go through
 * ReadByte with a deadline. The parent collects the exit code with Reap, which works once; the
 * destructor kills and reaps a child that is still uncollected. The rest helps tests of
 * shared-memory links with waiter counts, short timings and a segment prefix of their own.
 */
#include "support/ipc/forked_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <utility>

#include "ipc/ipc_names.h"
#include "ipc/link_timings.h"
#include "ipc/memory_buffer.h"

namespace {

constexpr int kChildThrew = 99;

// Setting -1 makes a second call harmless, which the destructor relies on when it goes over all
// four ends.
void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

ForkedPeer::ForkedPeer(std::function<int(ForkedPeer& self)> body) {
  if (pipe2(toParent_, O_CLOEXEC) != 0 || pipe2(toChild_, O_CLOEXEC) != 0) std::abort();
  pid_ = fork();
  if (pid_ < 0) std::abort();
  if (pid_ == 0) {
    inChild_ = true;
    // Each side drops the ends it does not use. A reader that kept a copy of the write end would
    // never see end of file when the other side dies.
    CloseFd(toParent_[0]);
    CloseFd(toChild_[1]);
    int code = kChildThrew;
    try {
      code = body(*this);
    } catch (...) {
    }
    // Leaves without returning into the test and without running the exit handlers and static
    // destructors copied from the parent.
    _exit(code);
  }
  CloseFd(toParent_[1]);
  CloseFd(toChild_[0]);
}

ForkedPeer::~ForkedPeer() {
  if (!inChild_ && !reaped_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    Reap(5000);
  }
  for (int* fd : {&toParent_[0], &toParent_[1], &toChild_[0], &toChild_[1]}) CloseFd(*fd);
}

// Bytes other than the expected one are consumed and dropped: waiting for b with a, b queued
// succeeds, and a later wait for a will not find it. The timeout covers the whole wait, not each
// byte.
bool ForkedPeer::ReadByte(int fd, char expected, int timeoutMs) {
  const int64_t deadline = MonotonicMs() + timeoutMs;
  for (;;) {
    const int64_t left = deadline - MonotonicMs();
    if (left <= 0) return false;
    pollfd watched{fd, POLLIN, 0};
    const int ready = poll(&watched, 1, int(left));
    if (ready < 0) continue;  // EINTR
    if (ready == 0) return false;
    char got = 0;
    if (read(fd, &got, 1) != 1) return false;  // the other side went away
    if (got == expected) return true;
  }
}

void ForkedPeer::Tell(char point) {
  if (write(toParent_[1], &point, 1) != 1) _exit(kChildThrew);
}

bool ForkedPeer::Hear(char word, int timeoutMs) { return ReadByte(toChild_[0], word, timeoutMs); }

bool ForkedPeer::WaitFor(char point, int timeoutMs) { return ReadByte(toParent_[0], point, timeoutMs); }

void ForkedPeer::Say(char word) {
  if (write(toChild_[1], &word, 1) != 1) {
    // The child is gone; its exit code tells the test why.
  }
}

void ForkedPeer::Kill() {
  // No signal after reaping, as the pid may then belong to another process. The killed child still
  // has to be collected by Reap.
  if (pid_ > 0 && !reaped_) kill(pid_, SIGKILL);
}

bool ForkedPeer::WaitEndedKeepZombie(int timeoutMs) {
  if (reaped_) return true;
  const int pidfd = int(syscall(SYS_pidfd_open, pid_, 0));
  if (pidfd < 0) return false;
  pollfd watched{pidfd, POLLIN, 0};
  // Polling sees the end without waitpid, so the child stays a zombie and keeps its pid.
  const bool ended = poll(&watched, 1, timeoutMs) == 1;
  close(pidfd);
  return ended;
}

// Gives the exit code, or 128 plus the signal number (137 after SIGKILL), or -1 on timeout or when
// already reaped.
int ForkedPeer::Reap(int timeoutMs) {
  if (reaped_) return -1;
  // A pidfd turns readable when the child has ended.
  const int pidfd = int(syscall(SYS_pidfd_open, pid_, 0));
  if (pidfd < 0) return -1;
  const int64_t deadline = MonotonicMs() + timeoutMs;
  int result = -1;
  for (;;) {
    int status = 0;
    // Tried before the deadline is checked, so a child that has already ended is collected even
    // with timeout 0.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      reaped_ = true;
      if (WIFEXITED(status)) result = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) result = 128 + WTERMSIG(status);
      break;
    }
    const int64_t left = deadline - MonotonicMs();
    if (left <= 0) break;
    pollfd watched{pidfd, POLLIN, 0};
    poll(&watched, 1, int(left));
  }
  close(pidfd);
  return result;
}

bool WaitForConditionWaiters(const std::string& server, const std::string& condition, int count, int timeoutMs) {
  IPCMemoryBuffer words(server, false);
  words.Open(condition);
  const auto* waiters = static_cast<const int32_t*>(words.Data());
  const int64_t deadline = MonotonicMs() + timeoutMs;
  // The count changes without a wake-up to wait on: look until it shows.
  while (__atomic_load_n(waiters, __ATOMIC_ACQUIRE) != count) {
    if (MonotonicMs() >= deadline) return false;
    sched_yield();
  }
  return true;
}

std::vector<std::string> SegmentsStartingWith(const std::string& start) { return ListSegments(start); }

TestLinkPrefix::TestLinkPrefix() {
  static std::atomic<int> serial{0};
  // The pid separates processes, the serial separates objects within one.
  prefix_ = "dauberytest" + std::to_string(getpid()) + "n" + std::to_string(serial++);
  // Pids come round again: what a killed earlier run of this pid left is not ours.
  for (const std::string& name : Segments()) shm_unlink(("/" + name).c_str());
  setenv("DAUBERY_IPC_PREFIX", prefix_.c_str(), 1);
}

TestLinkPrefix::~TestLinkPrefix() {
  for (const std::string& name : Segments()) shm_unlink(("/" + name).c_str());
  unsetenv("DAUBERY_IPC_PREFIX");
}

// The dash keeps a prefix ending in n1 from matching the segments of n10.
std::vector<std::string> TestLinkPrefix::Segments() const { return ListSegments(prefix_ + "-"); }

LinkTimings ShortLinkTimings() {
  LinkTimings timings;
  timings.postMs = 300;
  timings.sliceMs = 1000;
  timings.replyPieceMs = 50;
  timings.livenessMs = 200;
  timings.responseMs = 300;
  timings.pollFastMs = 1;
  timings.pollSlowMs = 5;
  timings.idleMs = 300;
  timings.ackWaitMs = 500;
  timings.ackPollMs = 50;
  return timings;
}

bool RunningAsRoot() { return geteuid() == 0; }
