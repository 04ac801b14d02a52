// Whether the peer process of a link still runs.
//
// A pidfd taken when the watch is made follows that very process: it reads
// as ended once the process has exited, also while it is an unreaped zombie,
// and a later process with the same id is never mistaken for it. Without
// pidfds the watch reads /proc/<pid>/stat (state Z or X, or no entry, is
// ended). kill(pid, 0) is never the test: a zombie answers it.
#pragma once

#include <sys/types.h>

#include <mutex>

class ProcessWatch {
 public:
  enum class Method { kPidfd, kProcStat };
  // pid 0 names no process: such a peer always counts as running; a
  // negative one never does. kPidfd
  // falls back to /proc by itself when the kernel gives no pidfd.
  explicit ProcessWatch(pid_t pid, Method method = Method::kPidfd);
  ~ProcessWatch();
  ProcessWatch(const ProcessWatch&) = delete;
  ProcessWatch& operator=(const ProcessWatch&) = delete;

  pid_t Pid() const { return pid_; }
  // False once the process is known to have ended; never true again after.
  bool IsRunning();

 private:
  // Opens the pidfd if there is none yet; false when the process is gone.
  bool OpenLocked();
  bool RunningByProcStat() const;

  const pid_t pid_;
  std::mutex mutex_;
  int pidfd_ = -1;
  bool noPidfd_ = false;  // none from the kernel, or not asked for: use /proc
  bool ended_ = false;
};
