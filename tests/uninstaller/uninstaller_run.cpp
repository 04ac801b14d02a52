/*
 * Runs a program as a child process with a chosen environment, feeds it answers on standard input
 * and gathers its exit status and both output streams into one UninstallerRun. Both run functions
 * start the child in "/", return a default result when it fails to start, and otherwise end in
 * Collect. One writes its answers up front; the other holds the second answer back while it
 * watches the child's output.
 */
#include "uninstaller/uninstaller_run.h"

#include <grp.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QProcess>

namespace uninstaller_test {

namespace {

// A sanitizer build runs many times slower.
constexpr int kRunTimeoutMs = 120000;

// The change of user happens in the forked child alone, so the test process keeps its own. A
// negative id leaves the user as it is.
class ProcessAsUser : public QProcess {
 public:
  explicit ProcessAsUser(int userId) : userId_(userId) {}

 protected:
  // The order matters: once setuid has given up root, the groups can no longer be changed. The
  // same number serves as group and user id. A failed step exits with 126 before exec, so the
  // program never runs as the wrong user.
  void setupChildProcess() override {
    // Between fork and exec: only async-signal-safe calls.
    if (userId_ >= 0 && (::setgroups(0, nullptr) != 0 || ::setgid(gid_t(userId_)) != 0 ||
                         ::setuid(uid_t(userId_)) != 0))
      ::_exit(126);
  }

 private:
  const int userId_;
};

// An unfinished child is killed and waited for first, so its state and pipes have settled before
// they are read.
UninstallerRun Collect(QProcess& process, bool finished) {
  UninstallerRun run;
  if (!finished) {
    process.kill();
    process.waitForFinished(10000);
  }
  // A crash counts as not finished too, because exitCode() means something only after a normal
  // exit.
  run.finished = finished && process.exitStatus() == QProcess::NormalExit;
  run.exitStatus = process.exitCode();
  run.output = process.readAllStandardOutput();
  run.errors = process.readAllStandardError();
  return run;
}

}  // namespace

std::string UninstallerRun::Describe() const {
  return "finished " + std::to_string(finished) + ", status " + std::to_string(exitStatus) + "\nstdout:\n" +
         output.toStdString() + "\nstderr:\n" + errors.toStdString();
}

QProcessEnvironment UninstallerEnvironment(const QString& home, const QString& language) {
  const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
  // Starts empty instead of copying the system's variables, so the tester's display and locale
  // settings do not leak into the run.
  QProcessEnvironment environment;
  environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
  environment.insert(QStringLiteral("HOME"), home);
  environment.insert(QStringLiteral("LANG"), language);
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (system.contains(QLatin1String(name)))
      environment.insert(QLatin1String(name), system.value(QLatin1String(name)));
  return environment;
}

UninstallerRun RunUninstaller(const QString& program, const QStringList& arguments, const QByteArray& answers,
                              const QProcessEnvironment& environment, int userId) {
  ProcessAsUser process(userId);
  process.setProcessEnvironment(environment);
  process.setWorkingDirectory(QStringLiteral("/"));
  process.start(program, arguments);
  if (!process.waitForStarted(30000)) return {};
  process.write(answers);
  // The child reads end of input after the last answer, so a further question cannot leave it
  // waiting for one.
  process.closeWriteChannel();
  return Collect(process, process.waitForFinished(kRunTimeoutMs));
}

UninstallerRun RunUninstallerWithRetry(const QString& program, const QStringList& arguments,
                                       const QProcessEnvironment& environment,
                                       const std::function<void()>& beforeRetry) {
  QProcess process;
  process.setProcessEnvironment(environment);
  process.setWorkingDirectory(QStringLiteral("/"));
  process.start(program, arguments);
  if (!process.waitForStarted(30000)) return {};
  process.write("y\n");
  QByteArray seen;
  QElapsedTimer timer;
  timer.start();
  // The text is gathered in `seen` because the message may arrive split over several reads. Each
  // wait lasts a second at most, so the time limit and the child's state are checked again even
  // when nothing is printed.
  while (!seen.contains("still running") && timer.elapsed() < kRunTimeoutMs &&
         process.state() == QProcess::Running) {
    process.waitForReadyRead(1000);
    seen += process.readAllStandardOutput();
  }
  // Must come before the "r", or the child could look again before the caller has changed
  // anything.
  beforeRetry();
  process.write("r\n");
  process.closeWriteChannel();
  UninstallerRun run = Collect(process, process.waitForFinished(kRunTimeoutMs));
  // The loop has already drained this part from the pipe, so Collect sees only what came later.
  run.output = seen + run.output;
  return run;
}

}  // namespace uninstaller_test
