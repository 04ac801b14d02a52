/*
 * Finds the engine program and starts it as a detached process. The search tries the plug-in's own
 * folder first, then the setting in one configuration folder after another, and the first path
 * that passes IsUsableEnginePath wins. Launching forks twice and reports through a close-on-exec
 * pipe, so the caller learns either the engine's process id or the errno that stopped it. A failed
 * lookup comes back as an empty string, while a failed launch is thrown.
 */
#include "plugin/engine_launch.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "plugin/utf8.h"

extern char **environ;

namespace {

const char kEngineLinkName[] = "Velquor Daubery 4";
const char kSettingsFile[] = "/Velquor/Daubery 4.conf";

// A variable that is set but empty counts as unset, so an empty XDG_CONFIG_DIRS still yields
// /etc/xdg.
std::string EnvOr(const char *name, const std::string &fallback) {
  const char *value = std::getenv(name);
  return value && *value ? std::string(value) : fallback;
}

// The carriage return matters for files with CRLF line ends, because getline strips only the
// newline.
std::string Trim(const std::string &s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r'))
    ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r'))
    --e;
  return s.substr(b, e - b);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// Undoes QSettings' escaping of one string value. False when the text is a
// list (an unquoted comma) or another type ("@...").
bool UnescapeValue(const std::string &raw, std::string &out) {
  out.clear();
  if (raw.compare(0, 1, "@") == 0)
    return false;
  bool quoted = false;
  // Holds the high half of a surrogate pair until the escape with the low half arrives.
  uint32_t pendingHigh = 0;
  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '"') {
      // Quotes only switch the state and are not copied; inside them a comma is ordinary text.
      quoted = !quoted;
      continue;
    }
    if (c == ',' && !quoted)
      return false;
    if (c != '\\') {
      out += c;
      continue;
    }
    // A lone backslash at the end of the text is dropped.
    if (++i >= raw.size())
      break;
    const char e = raw[i];
    switch (e) {
    case 'a':
      out += '\a';
      break;
    case 'b':
      out += '\b';
      break;
    case 'f':
      out += '\f';
      break;
    case 'n':
      out += '\n';
      break;
    case 'r':
      out += '\r';
      break;
    case 't':
      out += '\t';
      break;
    case 'v':
      out += '\v';
      break;
    case '0':
      out += '\0';
      break;
    case 'x': {
      // UTF-16 code units in hex; surrogate pairs come as two escapes.
      uint32_t unit = 0;
      size_t n = 0;
      // Takes at most four digits and stops before the first non-hex character: "\x41g" gives unit
      // 0x41 and leaves the "g" to the next round.
      while (n < 4 && i + 1 < raw.size() && HexValue(raw[i + 1]) >= 0)
        unit = unit * 16 + uint32_t(HexValue(raw[++i])), ++n;
      if (unit >= 0xD800 && unit < 0xDC00) {
        pendingHigh = unit;
        // Continues the for loop, not just the switch, and so skips the reset of pendingHigh
        // below.
        continue;
      }
      if (unit >= 0xDC00 && unit < 0xE000 && pendingHigh) {
        // For "\xd83d\xde00" this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        AppendUtf8(out,
                   0x10000 + ((pendingHigh - 0xD800) << 10) + (unit - 0xDC00));
      } else {
        AppendUtf8(out, unit);
      }
      break;
    }
    default:
      out += e;
      break; // \\ \" \; \, and the like
    }
    pendingHigh = 0;
  }
  // A quote left open makes the value invalid, although out has been filled by then.
  return !quoted;
}

std::string PluginFolder() {
  Dl_info info{};
  // The address of a function in this library makes dladdr name the library's file, not the host
  // program's.
  if (dladdr(reinterpret_cast<void *>(&PluginFolder), &info) == 0 ||
      !info.dli_fname)
    return std::string();
  const std::string file = info.dli_fname;
  const size_t slash = file.rfind('/');
  if (slash == std::string::npos)
    return std::string();
  return file.substr(0, slash);
}

std::vector<std::string> SplitDirs(const std::string &list) {
  std::vector<std::string> dirs;
  size_t start = 0;
  // Empty pieces are dropped, so "/a::/b:" gives "/a" and "/b"; after the trailing colon start
  // equals the size and the last, empty piece ends the loop.
  while (start <= list.size()) {
    const size_t colon = list.find(':', start);
    const std::string dir = list.substr(
        start, colon == std::string::npos ? std::string::npos : colon - start);
    if (!dir.empty())
      dirs.push_back(dir);
    if (colon == std::string::npos)
      break;
    start = colon + 1;
  }
  return dirs;
}

[[noreturn]] void ThrowLaunchFailure(const std::string &path, int error) {
  throw std::runtime_error(" Unable to launch server at " + path +
                           "\nError : " + std::to_string(error));
}

// One record on the launch pipe; writes this small are atomic.
struct LaunchRecord {
  int32_t kind; // kPid or kErrno
  int32_t value;
};
constexpr int32_t kPid = 1;
constexpr int32_t kErrno = 2;

// Runs between fork and exec, so it uses nothing but write on a stack record.
void WriteRecord(int fd, int32_t kind, int32_t value) {
  const LaunchRecord r{kind, value};
  ssize_t n;
  do
    n = write(fd, &r, sizeof r);
  while (n < 0 && errno == EINTR);
}

// Closes every descriptor above 2 but `keep`, with no allocation.
void CloseAbove2Except(int keep, int maxFd) {
#ifdef SYS_close_range
  // With keep at 3 the lower range would run from 3 to 2, which the kernel rejects, so it is
  // skipped; with keep at 5 the calls close 3 to 4 and then 6 upwards. If a call fails, the loop
  // below does the whole job.
  const bool ranged =
      (keep <= 3 ||
       syscall(SYS_close_range, 3u, unsigned(keep - 1), 0u) == 0) &&
      syscall(SYS_close_range, unsigned(keep + 1), ~0u, 0u) == 0;
  if (ranged)
    return;
#endif
  for (int fd = 3; fd < maxFd; ++fd)
    if (fd != keep)
      close(fd);
}

} // namespace

EngineSearch CurrentEngineSearch() {
  EngineSearch search;
  search.pluginFolder = PluginFolder();
  search.configDirs = SplitDirs(EnvOr("XDG_CONFIG_DIRS", "/etc/xdg"));
  const std::string home = EnvOr("HOME", std::string());
  // Without HOME and XDG_CONFIG_HOME the user's folder is left out instead of becoming "/.config".
  const std::string userDir = EnvOr(
      "XDG_CONFIG_HOME", home.empty() ? std::string() : home + "/.config");
  if (!userDir.empty())
    search.configDirs.push_back(userDir);
  return search;
}

bool IsUsableEnginePath(const std::string &path) {
  if (path.empty() || path[0] != '/')
    return false;
  struct stat st {};
  // stat follows symlinks, so a link to the program counts. The regular-file test is needed
  // because a folder can pass X_OK too.
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         access(path.c_str(), X_OK) == 0;
}

std::string ReadSettingsString(const std::string &file,
                               const std::string &group,
                               const std::string &key) {
  std::ifstream in(file);
  if (!in)
    return std::string();
  std::string line, current;
  while (std::getline(in, line)) {
    const std::string t = Trim(line);
    if (t.empty() || t[0] == ';' || t[0] == '#')
      continue;
    if (t.front() == '[' && t.back() == ']') {
      // The size is at least 2 here, since one character cannot be both brackets, so the
      // subtraction cannot wrap.
      current = t.substr(1, t.size() - 2);
      continue;
    }
    const size_t eq = t.find('=');
    if (current != group || eq == std::string::npos ||
        Trim(t.substr(0, eq)) != key)
      continue;
    std::string value;
    // The first matching key decides: a value that cannot be read ends the search of this file,
    // even if the key appears again further down.
    if (!UnescapeValue(Trim(t.substr(eq + 1)), value))
      return std::string();
    while (!value.empty() && value.back() == '\0')
      value.pop_back();
    return value;
  }
  return std::string();
}

std::string GetServerPath(const EngineSearch &search) {
  if (!search.pluginFolder.empty()) {
    const std::string beside = search.pluginFolder + "/" + kEngineLinkName;
    if (IsUsableEnginePath(beside))
      return beside;
  }
  for (const std::string &dir : search.configDirs) {
    const std::string path =
        ReadSettingsString(dir + kSettingsFile, "General", "ServerPath");
    // A missing or unusable setting only moves the search on to the next folder.
    if (IsUsableEnginePath(path))
      return path;
  }
  return std::string();
}

std::string GetServerPath() { return GetServerPath(CurrentEngineSearch()); }

// LaunchServer builds the same two arguments itself as separate argv entries, so a change to their
// form has to be made in both places.
std::string LaunchParameters(const std::string &serverName, int clientPid) {
  return " -server:" + serverName + " -clientpid:" + std::to_string(clientPid);
}

pid_t LaunchServer(const std::string &path, const std::string &serverName,
                   int clientPid) {
  // GetServerPath returns an empty path when it finds nothing; that is reported as "no such file".
  if (path.empty())
    ThrowLaunchFailure(path, ENOENT);
  // Everything the children use is made before the fork.
  const std::string serverArg = "-server:" + serverName;
  const std::string pidArg = "-clientpid:" + std::to_string(clientPid);
  char *argv[] = {const_cast<char *>(path.c_str()),
                  const_cast<char *>(serverArg.c_str()),
                  const_cast<char *>(pidArg.c_str()), nullptr};
  char **envp = environ;
  struct rlimit limit {};
  // Bounds the fallback loop in CloseAbove2Except: a limit of 1024 makes it try 3 to 1023, and an
  // unknown, unlimited or very large one is cut to 65536.
  const int maxFd = getrlimit(RLIMIT_NOFILE, &limit) == 0 &&
                            limit.rlim_cur != RLIM_INFINITY &&
                            limit.rlim_cur < 65536
                        ? int(limit.rlim_cur)
                        : 65536;

  int fds[2];
  // The close-on-exec flag turns a successful exec into end of data for the reader below; without
  // it the read would last as long as the engine keeps the descriptor.
  if (pipe2(fds, O_CLOEXEC) != 0)
    ThrowLaunchFailure(path, errno);

  // No handler of the host runs in the children.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  // The child has only the calling thread, and another thread may have held the allocator's lock
  // at the fork, so both children must avoid allocation.
  const pid_t middle = fork();
  if (middle == 0) {
    close(fds[0]);
    const pid_t engine = fork();
    if (engine == 0) {
      CloseAbove2Except(fds[1], maxFd);
      // The signal mask survives execve, so the engine would otherwise start with its signals
      // blocked.
      sigprocmask(SIG_SETMASK, &old, nullptr);
      execve(argv[0], argv, envp);
      WriteRecord(fds[1], kErrno, errno);
      // _exit skips the host's exit handlers and the flushing of its copied stdio buffers.
      _exit(127);
    }
    if (engine < 0)
      WriteRecord(fds[1], kErrno, errno);
    else
      WriteRecord(fds[1], kPid, engine);
    _exit(0);
  }
  // Saved at once, because the calls that follow may overwrite errno.
  const int forkError = errno;
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  // The parent's own write end must go, or the read loop would never see the end of the pipe.
  close(fds[1]);
  if (middle < 0) {
    close(fds[0]);
    ThrowLaunchFailure(path, forkError);
  }
  int status = 0;
  // Reaps the middle process so that no zombie stays in the host.
  while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }

  // The pipe ends when the engine's exec closes it, or when it exits.
  pid_t engine = -1;
  int error = 0;
  LaunchRecord record{};
  // Up to two records arrive, in either order, because the middle process and the engine's process
  // write independently.
  for (;;) {
    const ssize_t n = read(fds[0], &record, sizeof record);
    if (n < 0 && errno == EINTR)
      continue;
    if (n != ssize_t(sizeof record))
      break;
    if (record.kind == kPid)
      engine = record.value;
    if (record.kind == kErrno)
      error = record.value;
  }
  close(fds[0]);
  // Tested before the id, since a failed exec usually leaves both: an id from the middle process
  // and, say, error 13 from the engine's process.
  if (error != 0)
    ThrowLaunchFailure(path, error);
  // Neither an id nor an error came, so the middle process ended before it could report.
  if (engine <= 0)
    ThrowLaunchFailure(path, ECHILD);
  return engine;
}
