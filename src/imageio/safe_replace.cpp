#include "imageio/safe_replace.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

#include "imageio/image_io_error.h"
#include "imageio/imageio_log.h"

namespace {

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
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

void SyncFolder(const QString& file) {
  const QByteArray folder = QFile::encodeName(QFileInfo(file).absolutePath());
  const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  if (::fsync(fd) != 0) qCDebug(lcImageIO, "folder sync failed: %s", strerror(errno));
  ::close(fd);
}

}  // namespace

void SetSaveStepHookForTesting(std::function<void(SaveStep, const QString&)> hook) {
  Hook() = std::move(hook);
}

void ReachSaveStep(SaveStep step, const QString& temporaryPath) {
  if (Hook()) Hook()(step, temporaryPath);
}

TemporaryFile CreateTemporaryBeside(const QString& target, const QString& suffix) {
  const QString folder = QFileInfo(target).absolutePath();
  int error = 0;
  for (int attempt = 0; attempt < 16; ++attempt) {
    TemporaryFile t;
    t.path = QStringLiteral("%1/%2%3.%4")
                 .arg(folder, QLatin1String(kTemporaryPrefix), RandomPart(), suffix);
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
  const mode_t mode = ::stat(QFile::encodeName(target).constData(), &st) == 0
                          ? (st.st_mode & 07777)
                          : (0666 & ~CurrentUmask());
  if (::fchmod(fd, mode) != 0) fail(errno);
  if (::fsync(fd) != 0) fail(errno);
  ::close(fd);
}

void ReplaceWithTemporary(const QString& temporaryPath, const QString& target) {
  if (::rename(QFile::encodeName(temporaryPath).constData(),
               QFile::encodeName(target).constData()) != 0) {
    qCDebug(lcImageIO, "rename failed: %s", strerror(errno));
    throw ImageIOException(
        WriteFailed, QStringLiteral("Unable to overwrite original image %1 from tmp directory: %2")
                         .arg(target, temporaryPath));
  }
  SyncFolder(target);
}
