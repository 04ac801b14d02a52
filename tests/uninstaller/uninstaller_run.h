// Runs an uninstaller copy as a process of its own: answers on standard
// input, no display, and optionally as another user.
#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QStringList>
#include <functional>
#include <string>

namespace uninstaller_test {

struct UninstallerRun {
  bool finished = false;
  int exitStatus = -1;  // as the parent sees it
  QByteArray output;    // standard output
  QByteArray errors;    // standard error
  std::string Describe() const;
};

// A bare environment for the run: no display, the given HOME and language,
// the sanitizers' options passed on.
QProcessEnvironment UninstallerEnvironment(const QString& home, const QString& language = QStringLiteral("C"));

// `answers` are written at once; `userId` >= 0 runs it as that user.
UninstallerRun RunUninstaller(const QString& program, const QStringList& arguments, const QByteArray& answers,
                              const QProcessEnvironment& environment, int userId = -1);

// Answers "y", waits until the running-program message shows, calls
// `beforeRetry` and answers "r".
UninstallerRun RunUninstallerWithRetry(const QString& program, const QStringList& arguments,
                                       const QProcessEnvironment& environment,
                                       const std::function<void()>& beforeRetry);

}  // namespace uninstaller_test
