/*
 * Replaces a file by way of a temporary one, so that the target's name leads to either the old or
 * the finished picture. ResolveSaveTarget comes first, since the rename would otherwise replace a
 * symbolic link instead of the file behind it. CreateTemporaryBeside then opens the temporary,
 * FinishTemporary gives the written file the target's attributes and syncs it, and
 * ReplaceWithTemporary renames it. Steps that would endanger the save throw ImageIOException,
 * while an owner or extended attribute that cannot be kept is only logged. Temporaries left from
 * before this process are removed separately.
 */
#include "imageio/safe_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "imageio/image_io_error.h"
#include "imageio/imageio_log.h"

namespace {

// File times come from the kernel's coarse clock; so does this.
const struct timespec kProcessStart = [] {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return now;
}();

// Links that point at each other would never end; after this many hops the save fails with ELOOP.
constexpr int kMaxLinkHops = 40;

std::function<void(SaveStep, const QString&)>& Hook() {
  static std::function<void(SaveStep, const QString&)> hook;
  return hook;
}

QString Tr(const char* text) { return QCoreApplication::translate("ImageIO", text); }

QString RandomPart() {
  uint64_t value = 0;
  ssize_t got = getrandom(&value, sizeof value, 0);
  if (got != ssize_t(sizeof value)) {
    // Exclusive creation keeps a guessed name harmless; it only retries.
    value = uint64_t(::getpid()) << 32 ^ uint64_t(reinterpret_cast<uintptr_t>(&value));
  }
  return QString::number(value, 36);
}

mode_t CurrentUmask() {
  // The mask can only be read by setting it, and it is shared by the whole process, so it is put
  // back at once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// "/a/b" gives "/a", "/a" gives "/", and a bare "a" gives the current folder.
QString FolderOf(const QString& path) {
  const int slash = path.lastIndexOf(QLatin1Char('/'));
  if (slash < 0) return QStringLiteral(".");
  return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

// A rename lasts through a crash only once the folder's entry is on disk. By then the new file is
// in place, so a failure here does not fail the save.
void SyncFolder(const QString& file) {
  const QByteArray folder = QFile::encodeName(QFileInfo(file).absolutePath());
  const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  if (::fsync(fd) != 0) qCDebug(lcImageIO, "folder sync failed: %s", strerror(errno));
  ::close(fd);
}

// A file-size limit must fail the save with EFBIG, not end the process.
void IgnoreFileSizeSignal() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction current {};
    // Only the default action is replaced; a handler or an ignore setting that the process already
    // has stays.
    if (::sigaction(SIGXFSZ, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) return;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
  });
}

bool IsOurTemporaryName(const char* name) {
  const size_t length = std::strlen(name);
  const size_t prefix = sizeof kTemporaryPrefix - 1, suffix = sizeof kTemporarySuffix - 1;
  // The name must be longer than both ends together, so they cannot overlap and something stands
  // between them.
  if (length > prefix + suffix && std::strncmp(name, kTemporaryPrefix, prefix) == 0 &&
      std::strcmp(name + length - suffix, kTemporarySuffix) == 0)
    return true;
  const size_t legacy = sizeof kLegacyTemporaryPrefix - 1;
  return length > legacy && std::strncmp(name, kLegacyTemporaryPrefix, legacy) == 0;
}

// A file changed since this process started may belong to a save still under way, so only older
// ones count. Within the same second the nanoseconds decide.
bool WrittenBeforeThisProcess(const struct stat& st) {
  return st.st_mtim.tv_sec < kProcessStart.tv_sec ||
         (st.st_mtim.tv_sec == kProcessStart.tv_sec && st.st_mtim.tv_nsec < kProcessStart.tv_nsec);
}

// Keeps the owner and group; saving someone else's photo (as root, or a
// group member) must not hand it to the saver.
void KeepOwner(int fd, const struct stat& target, const QString& targetPath) {
  struct stat now {};
  if (::fstat(fd, &now) == 0 && now.st_uid == target.st_uid && now.st_gid == target.st_gid) return;
  if (::fchown(fd, target.st_uid, target.st_gid) == 0) return;
  const int error = errno;
  const bool ownerLost = now.st_uid != target.st_uid;
  // An ordinary user may not give a file away but may often set a group they belong to, so the
  // group is tried alone; an owner of -1 means no change. The first error was saved above because
  // this call can overwrite it.
  const bool groupLost = ::fchown(fd, uid_t(-1), target.st_gid) != 0;
  const char* lost = ownerLost && groupLost ? "owner and group" : ownerLost ? "owner" : "group";
  qCWarning(lcImageIO, "Warning: '%s': its %s could not be kept (%s).",
            QFile::encodeName(targetPath).constData(), lost, strerror(error));
}

std::vector<char> ListAttributes(const char* path) {
  // The list can grow between asking its size and reading it, which gives ERANGE; it is then
  // measured again, up to four times in all.
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t size = ::llistxattr(path, nullptr, 0);
    if (size <= 0) return {};
    std::vector<char> names(static_cast<size_t>(size));
    const ssize_t got = ::llistxattr(path, names.data(), names.size());
    if (got >= 0) {
      names.resize(size_t(got));
      return names;
    }
    if (errno != ERANGE) return {};
  }
  return {};
}

// Tags, comments and ACLs live in extended attributes; a file system
// without them (ENOTSUP) has nothing to keep.
void KeepExtendedAttributes(int fd, const QString& targetPath) {
  const QByteArray path = QFile::encodeName(targetPath);
  const std::vector<char> names = ListAttributes(path.constData());
  // The names lie end to end, each with its zero: for "user.a" and "user.b" the loop visits
  // positions 0 and 7.
  for (size_t at = 0; at < names.size(); at += std::strlen(&names[at]) + 1) {
    const char* name = &names[at];
    std::vector<char> value;
    ssize_t size = ::lgetxattr(path.constData(), name, nullptr, 0);
    // An attribute with an empty value skips the second read but is still set on the new file.
    if (size > 0) {
      value.resize(size_t(size));
      size = ::lgetxattr(path.constData(), name, value.data(), value.size());
    }
    if (size < 0) continue;  // removed meanwhile
    if (::fsetxattr(fd, name, value.data(), size_t(size), 0) == 0 || errno == ENOTSUP) continue;
    qCWarning(lcImageIO, "Warning: '%s': the attribute %s could not be kept (%s).",
              path.constData(), name, strerror(errno));
  }
}

}  // namespace

void SetSaveStepHookForTesting(std::function<void(SaveStep, const QString&)> hook) {
  Hook() = std::move(hook);
}

void ReachSaveStep(SaveStep step, const QString& temporaryPath) {
  if (Hook()) Hook()(step, temporaryPath);
}

QString ResolveSaveTarget(const QString& target) {
  QString path = target;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    const QByteArray local = QFile::encodeName(path);
    struct stat st {};
    // A path that does not exist also ends the walk, so a dangling link resolves to the name it
    // points at.
    if (::lstat(local.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    // The extra byte shows a link that changed: text that fills the buffer is longer than lstat
    // reported. Some file systems report a size of 0, and 255 is assumed for them.
    std::vector<char> text(size_t(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t length = ::readlink(local.constData(), text.data(), text.size());
    if (length < 0 || size_t(length) >= text.size()) return path;  // changed meanwhile
    const QString link = QFile::decodeName(QByteArray(text.data(), int(length)));
    // A relative link counts from the folder that holds it: "/a/b" pointing at "c/d" leads to
    // "/a/c/d".
    path = link.startsWith(QLatin1Char('/')) ? link : FolderOf(path) + QLatin1Char('/') + link;
  }
  throw ImageIOException(WriteFailed,
                         Tr("Cannot create filestream. Error code: %1.").arg(ErrnoDetail(ELOOP)));
}

void RemoveStaleTemporaries(const QString& folder) {
  DIR* dir = ::opendir(QFile::encodeName(folder).constData());
  if (!dir) return;
  // Checking and removing both go through the open folder, so renaming its path meanwhile does not
  // redirect them. closedir also closes this descriptor.
  const int dirFd = ::dirfd(dir);
  const uid_t self = ::geteuid();
  while (const struct dirent* entry = ::readdir(dir)) {
    if (!IsOurTemporaryName(entry->d_name)) continue;
    struct stat st {};
    if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != self || !WrittenBeforeThisProcess(st)) continue;
    // unlinkat never follows a link that replaced the file meanwhile.
    if (::unlinkat(dirFd, entry->d_name, 0) != 0)
      qCDebug(lcImageIO, "cannot remove %s: %s", entry->d_name, strerror(errno));
  }
  ::closedir(dir);
}

TemporaryFile CreateTemporaryBeside(const QString& target) {
  IgnoreFileSizeSignal();
  // The temporary shares the target's folder because rename cannot move a file between file
  // systems.
  const QString folder = QFileInfo(target).absolutePath();
  int error = 0;
  for (int attempt = 0; attempt < 16; ++attempt) {
    TemporaryFile t;
    t.path = QStringLiteral("%1/%2%3%4")
                 .arg(folder, QLatin1String(kTemporaryPrefix), RandomPart(),
                      QLatin1String(kTemporarySuffix));
    // O_EXCL refuses a name already in use, and the loop then tries another. Mode 0600 keeps the
    // picture private until FinishTemporary sets the final mode.
    t.fd = ::open(QFile::encodeName(t.path).constData(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (t.fd >= 0) return t;
    error = errno;
    if (error != EEXIST) break;
  }
  throw ImageIOException(WriteFailed,
                         Tr("Cannot create filestream. Error code: %1.").arg(ErrnoDetail(error)));
}

void CheckTargetWritable(const QString& target, const QString& temporaryPath) {
  const QByteArray path = QFile::encodeName(target);
  struct stat st;
  if (::lstat(path.constData(), &st) != 0) return;  // a new file
  // Renaming needs write permission on the folder only and would replace even a read-only file, so
  // the file's own permission is asked here, for the effective user.
  if (::faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) != 0) {
    qCDebug(lcImageIO, "target not writable: %s", strerror(errno));
    throw ImageIOException(
        WriteFailed, QStringLiteral("Unable to overwrite original image %1 from tmp directory: %2")
                         .arg(target, temporaryPath));
  }
}

void FinishTemporary(const QString& temporaryPath, const QString& target) {
  const int fd =
      ::open(QFile::encodeName(temporaryPath).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  auto fail = [&](int error) {
    if (fd >= 0) ::close(fd);
    throw ImageIOException(WriteFailed,
                           Tr("Cannot commit encoder. Error code: %1.").arg(ErrnoDetail(error)));
  };
  if (fd < 0) fail(errno);
  struct stat st;
  const bool replacing = ::stat(QFile::encodeName(target).constData(), &st) == 0;
  // Owner first: a change of owner clears the set-id bits.
  if (replacing) KeepOwner(fd, st, target);
  // A new file gets the usual default: with a umask of 022, 0666 becomes 0644.
  const mode_t mode = replacing ? (st.st_mode & 07777) : (0666 & ~CurrentUmask());
  if (::fchmod(fd, mode) != 0) fail(errno);
  // Attributes follow the mode because a later fchmod would alter the mask of a copied ACL.
  if (replacing) KeepExtendedAttributes(fd, target);
  // The data must reach the disk before the rename, or a crash could leave the target's name on an
  // incomplete file.
  if (::fsync(fd) != 0) fail(errno);
  ::close(fd);
}

void ReplaceWithTemporary(const QString& temporaryPath, const QString& target) {
  const QByteArray local = QFile::encodeName(target);
  struct stat st {};
  // The links are counted before the rename, since afterwards the path names the new file.
  const bool linked = ::lstat(local.constData(), &st) == 0 && st.st_nlink > 1;
  if (::rename(QFile::encodeName(temporaryPath).constData(), local.constData()) != 0) {
    qCDebug(lcImageIO, "rename failed: %s", strerror(errno));
    throw ImageIOException(
        WriteFailed, QStringLiteral("Unable to overwrite original image %1 from tmp directory: %2")
                         .arg(target, temporaryPath));
  }
  SyncFolder(target);
  // Writing in place would keep the links but could lose the picture to a
  // crash; the rename keeps it safe and says what changed.
  if (linked)
    qCWarning(lcImageIO,
              "Warning: '%s' had other hard links; they still show the picture before painting.",
              local.constData());
}

void StartWriteback(int fd, uint64_t from, uint64_t to) {
  // An empty range must stop here because sync_file_range takes a length of 0 to mean up to the
  // end of the file.
  if (fd < 0 || to <= from) return;
  // Not waited for: the sync waits, with its own failure check.
  ::sync_file_range(fd, off_t(from), off_t(to - from), SYNC_FILE_RANGE_WRITE);
}

void AddWriteFailureReason(QString& message, int error) {
  // Only disk-related reasons are added: no space, file too large, quota used up or an
  // input/output error.
  if (error != ENOSPC && error != EFBIG && error != EDQUOT && error != EIO) return;
  const QString reason = QString::fromLocal8Bit(std::strerror(error));
  // A message that already names the reason is left as it is.
  if (!message.contains(reason)) message += QStringLiteral(" (%1)").arg(reason);
}
