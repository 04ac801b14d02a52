#include "ipc/process_watch.h"

#include <errno.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int OpenPidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  return int(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  errno = ENOSYS;
  return -1;
#endif
}

}  // namespace

ProcessWatch::ProcessWatch(pid_t pid, Method method) : pid_(pid), noPidfd_(method == Method::kProcStat) {
  if (pid_ <= 0) return;
  std::lock_guard<std::mutex> lock(mutex_);
  OpenLocked();
}

ProcessWatch::~ProcessWatch() {
  if (pidfd_ >= 0) close(pidfd_);
}

bool ProcessWatch::OpenLocked() {
  if (pidfd_ >= 0 || noPidfd_) return true;
  const int fd = OpenPidfd(pid_);
  if (fd >= 0) {
    pidfd_ = fd;
    return true;
  }
  if (errno == ESRCH) {
    ended_ = true;
    return false;
  }
  // No pidfds here (old kernel, seccomp filter): the state in /proc serves.
  noPidfd_ = true;
  return true;
}

bool ProcessWatch::IsRunning() {
  if (pid_ == 0) return true;
  if (pid_ < 0) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  if (ended_) return false;
  if (!OpenLocked()) return false;
  if (pidfd_ >= 0) {
    pollfd p{pidfd_, POLLIN, 0};
    const int ready = poll(&p, 1, 0);
    // A poll that fails says nothing about the peer: it counts as running.
    if (ready > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR))) ended_ = true;
  } else {
    ended_ = !RunningByProcStat();
  }
  return !ended_;
}

bool ProcessWatch::RunningByProcStat() const {
  const std::string path = "/proc/" + std::to_string(pid_) + "/stat";
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (!file) return errno != ENOENT && errno != ESRCH;
  char text[512];
  const size_t n = std::fread(text, 1, sizeof text - 1, file);
  std::fclose(file);
  text[n] = 0;
  // "pid (comm) S ...": the name may hold ')' itself, so take the last one.
  const char* close = std::strrchr(text, ')');
  if (!close || close[1] != ' ') return true;
  const char state = close[2];
  return state != 'Z' && state != 'X' && state != 'x';
}
