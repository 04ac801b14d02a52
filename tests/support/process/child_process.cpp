/*
 * Carries the text of a forked child back to the parent through a pipe as UTF-8, with exit codes 3
 * and 4 marking a refused set-up and a failed write.
 */
#include "process/child_process.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>

QString InChildProcess(const std::function<bool()>& prepare, const std::function<QString()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return "pipe failed";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    if (!prepare()) ::_exit(3);
    const QByteArray out = body().toUtf8();
    if (::write(fds[1], out.constData(), size_t(out.size())) < 0) ::_exit(4);
    ::_exit(0);
  }
  ::close(fds[1]);
  QByteArray text;
  char chunk[4096];
  // Reads to end of file before waiting: a child with more text than the pipe holds would block in
  // write and never exit.
  for (ssize_t n; (n = ::read(fds[0], chunk, sizeof chunk)) > 0;) text.append(chunk, int(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return QStringLiteral("child failed %1").arg(status);
  return QString::fromUtf8(text);
}

bool DropRootToUnprivilegedUser() {
  // Groups go first, because after setuid the process may no longer change them.
  return ::geteuid() != 0 ||
         (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0);
}
