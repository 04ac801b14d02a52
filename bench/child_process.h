// The program run as a user runs it from a script, for the benchmarks of
// the whole process: a home of its own in a temporary folder, and a child
// started and waited for with wait4, for its wall time and peak memory.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <string>
#include <vector>

// A temporary folder whose "home" holds the program's settings, data, cache
// and runtime files, so a run never reads or changes the user's own.
struct BenchWorkspace {
  QTemporaryDir folder;

  BenchWorkspace() {
    if (!folder.isValid()) return;
    for (const char* sub : {"home/config", "home/data", "home/cache", "home/runtime"})
      QDir(folder.path()).mkpath(QLatin1String(sub));
    QFile::setPermissions(folder.filePath("home/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }

  // A fresh copy of `source` named `name` in the folder, for a run to paint
  // over; empty when it cannot be made.
  QString FreshCopy(const QString& source, const QString& name) const {
    const QString path = folder.filePath(name);
    QFile::remove(path);
    return QFile::copy(source, path) ? path : QString();
  }

  // Without a display, settings in the workspace's home.
  std::vector<std::string> Environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
      environment.remove(QLatin1String(name));
    const QString home = folder.filePath(QStringLiteral("home"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    std::vector<std::string> entries;
    for (const QString& entry : environment.toStringList()) entries.push_back(entry.toStdString());
    return entries;
  }
};

struct ChildRun {
  bool ok = false;  // exited with code 0
  double seconds = 0.0;
  double peakBytes = 0.0;
};

// Starts `program` with the arguments and environment, its output to
// /dev/null (progress lines would drown the table) and, unless
// RLIM_INFINITY, an address-space limit, so a run that outgrows it fails
// instead of calling the system's out-of-memory killer. Waits and reads the
// child's own resource use. Everything the child needs is made before the
// fork: it only calls async-signal-safe functions.
inline ChildRun RunChild(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment,
                         rlim_t addressSpaceLimit = RLIM_INFINITY) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const struct rlimit cap {addressSpaceLimit, addressSpaceLimit};

  ChildRun run;
  QElapsedTimer clock;
  clock.start();
  const pid_t pid = fork();
  if (pid < 0) return run;
  if (pid == 0) {
    if (addressSpaceLimit != RLIM_INFINITY && setrlimit(RLIMIT_AS, &cap) != 0) _exit(126);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid) return run;
  run.seconds = double(clock.nsecsElapsed()) * 1e-9;
  run.peakBytes = double(usage.ru_maxrss) * 1024.0;  // kilobytes on Linux
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}
