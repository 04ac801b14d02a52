/*
 * Spawns the program with a hand-built argument list and environment, then follows the child by
 * pid until waitpid has collected it. Kill and Reap share reaped_: once it is set, Kill sends
 * nothing, because the system may have given the pid to another process, and Reap returns the
 * stored code_. The destructor kills before it reaps, so a child still running does not use up the
 * wait.
 */
#include "support/plugin_host/engine_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "ipc/link_timings.h"
#include "support/plugin_host/fake_engine_script.h"

extern char** environ;

std::unique_ptr<EngineProcess> EngineProcess::Start(const std::string& program, const std::string& server,
                                                    const Files& files) {
  std::vector<std::string> args = {program, "-server:" + server, "-clientpid:" + std::to_string(getpid())};
  // The test's environment (its link prefix among it), the two files replaced.
  std::vector<std::string> env;
  const std::string stepsKey = std::string(fake_engine::kStepsVariable) + "=";
  const std::string recordKey = std::string(fake_engine::kRecordVariable) + "=";
  // Inherited entries for both keys are dropped, since a lookup in the child could find them
  // before the ones appended below.
  for (char** e = environ; e && *e; ++e) {
    if (std::strncmp(*e, stepsKey.c_str(), stepsKey.size()) == 0) continue;
    if (std::strncmp(*e, recordKey.c_str(), recordKey.size()) == 0) continue;
    env.emplace_back(*e);
  }
  env.push_back(stepsKey + files.steps);
  env.push_back(recordKey + files.record);
  // These pointers lead into args and env, so neither may change before posix_spawn returns.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return nullptr;
  return std::unique_ptr<EngineProcess>(new EngineProcess(pid));
}

EngineProcess::~EngineProcess() {
  if (!reaped_) {
    Kill();
    Reap(5000);
  }
}

int EngineProcess::Reap(int timeoutMs) {
  if (reaped_) return code_;
  const int64_t start = MonotonicMs();
  for (;;) {
    int status = 0;
    const pid_t got = waitpid(pid_, &status, WNOHANG);
    if (got == pid_) {
      reaped_ = true;
      // An exit with 7 gives 7; an end by SIGKILL, signal 9, gives 128 + 9 = 137.
      code_ = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
      return code_;
    }
    if (got < 0 || MonotonicMs() - start > timeoutMs) return -1;
    const timespec pause = {0, 5 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
}

void EngineProcess::Kill() {
  if (!reaped_) kill(pid_, SIGKILL);
}

std::string FakeEngineProgram() {
#ifdef DAUBERY_FAKE_ENGINE_PATH
  return DAUBERY_FAKE_ENGINE_PATH;
#else
  return "daubery-fake-engine";
#endif
}
