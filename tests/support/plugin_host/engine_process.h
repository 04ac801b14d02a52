// A fake engine started as a direct child of the test (posix_spawn), the
// way the plug-in starts the real one: argv "-server:<S>" "-clientpid:<pid>",
// with the step and record files in its environment. Every wait is bounded;
// a child still there at destruction is killed and reaped.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

class EngineProcess {
 public:
  struct Files {
    std::string steps;   // the step file the engine follows
    std::string record;  // where it records what it receives
  };
  // Null when the program cannot be started.
  static std::unique_ptr<EngineProcess> Start(const std::string& program, const std::string& server,
                                              const Files& files);
  ~EngineProcess();
  EngineProcess(const EngineProcess&) = delete;
  EngineProcess& operator=(const EngineProcess&) = delete;

  pid_t Pid() const { return pid_; }
  // The child's exit code, 128 + signal when killed, -1 when it did not end
  // within timeoutMs (it is then still there). Once reaped, the same code.
  int Reap(int timeoutMs);
  bool Reaped() const { return reaped_; }
  // SIGKILL; Reap collects it.
  void Kill();

 private:
  explicit EngineProcess(pid_t pid) : pid_(pid) {}

  pid_t pid_;
  bool reaped_ = false;
  int code_ = -1;
};

// The fake engine program built beside the tests.
std::string FakeEngineProgram();
