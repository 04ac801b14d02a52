#include "share/file_secret_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>

namespace {

QByteArray Local(const QString& path) { return QFile::encodeName(path); }

bool IsPrivateToUser(const struct stat& status) {
  return status.st_uid == ::geteuid() && (status.st_mode & 0077) == 0;
}

// The folder exists, is a real folder of the user's and is 0700 afterwards.
SecretStatus KeepFolderPrivate(const QString& folder) {
  const QByteArray name = Local(folder);
  struct stat status {};
  if (::lstat(name.constData(), &status) != 0) {
    if (errno != ENOENT) return SecretStatus::kFailed;
    // The folders above are the user's as they are; the last one is ours.
    if (!QDir().mkpath(QFileInfo(folder).absolutePath())) return SecretStatus::kFailed;
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) return SecretStatus::kFailed;
    if (::lstat(name.constData(), &status) != 0) return SecretStatus::kFailed;
  }
  if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid()) return SecretStatus::kRefused;
  if ((status.st_mode & 07777) != 0700 && ::chmod(name.constData(), 0700) != 0)
    return SecretStatus::kFailed;
  return SecretStatus::kOk;
}

bool WriteAll(int fd, const QByteArray& bytes) {
  const char* data = bytes.constData();
  qint64 left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, data, size_t(left));
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    left -= written;
  }
  return true;
}

void SyncFolder(const QByteArray& folder) {
  const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

FileSecretStore::FileSecretStore(const QString& folder, const QString& fileName)
    : folder_(QDir::cleanPath(folder)), fileName_(fileName) {}

QString FileSecretStore::FilePath() const { return folder_ + QLatin1Char('/') + fileName_; }

SecretRead FileSecretStore::Read() {
  SecretRead result;
  const int fd = ::open(Local(FilePath()).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // A link (ELOOP) or a file we may not open is someone else's doing.
    if (errno == ENOENT)
      result.status = SecretStatus::kNotFound;
    else if (errno == ELOOP || errno == EACCES)
      result.status = SecretStatus::kRefused;
    else
      result.status = SecretStatus::kFailed;
    return result;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    ::close(fd);
    result.status = SecretStatus::kFailed;
    return result;
  }
  // Someone else could have put it there or read it: not to be used.
  if (!S_ISREG(status.st_mode) || !IsPrivateToUser(status) || status.st_size > kMaximumSize) {
    ::close(fd);
    result.status = SecretStatus::kRefused;
    return result;
  }
  QByteArray bytes(int(kMaximumSize) + 1, Qt::Uninitialized);
  qint64 total = 0;
  bool failed = false;
  while (total < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + total, size_t(bytes.size() - total));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed = true;
    if (n <= 0) break;
    total += n;
  }
  ::close(fd);
  if (failed || total > kMaximumSize) {
    result.status = failed ? SecretStatus::kFailed : SecretStatus::kRefused;
    return result;
  }
  bytes.truncate(int(total));
  result.secret = QString::fromUtf8(bytes);
  result.status = result.secret.isEmpty() ? SecretStatus::kNotFound : SecretStatus::kOk;
  return result;
}

SecretStatus FileSecretStore::Write(const QString& secret) {
  const SecretStatus folder = KeepFolderPrivate(folder_);
  if (folder != SecretStatus::kOk) return folder;

  QByteArray temporary = Local(folder_ + QStringLiteral("/.") + fileName_ + QStringLiteral(".XXXXXX"));
  // Exclusive and 0600 from the start, so the secret is never readable by others.
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return SecretStatus::kFailed;
  const bool written = ::fchmod(fd, 0600) == 0 && WriteAll(fd, secret.toUtf8()) && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || ::rename(temporary.constData(), Local(FilePath()).constData()) != 0) {
    ::unlink(temporary.constData());
    return SecretStatus::kFailed;
  }
  SyncFolder(Local(folder_));
  return SecretStatus::kOk;
}

SecretStatus FileSecretStore::Remove() {
  const QDir folder(folder_);
  const QString pattern = QStringLiteral(".") + fileName_ + QStringLiteral(".??????");
  for (const QString& name : folder.entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System)) {
    const QByteArray path = Local(folder.filePath(name));
    struct stat status {};
    if (::lstat(path.constData(), &status) == 0 && S_ISREG(status.st_mode) &&
        status.st_uid == ::geteuid())
      ::unlink(path.constData());
  }
  if (::unlink(Local(FilePath()).constData()) != 0 && errno != ENOENT) return SecretStatus::kFailed;
  return SecretStatus::kOk;
}
