/*
 * Makes the settings file and its folder private to the effective user, the folder first, creating
 * what is missing and narrowing the mode of what exists. Kind and owner are checked before a mode
 * is changed, and the first failed step ends the work with false.
 */
#include "app/base/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <cerrno>

namespace {

// lstat describes a link itself, so a link to a directory fails the S_ISDIR test.
bool IsOwnDirectory(const QByteArray& folder, struct stat* status) {
  return lstat(folder.constData(), status) == 0 && S_ISDIR(status->st_mode) &&
         status->st_uid == geteuid();
}

bool KeepFolderPrivate(const QString& folder) {
  const QByteArray name = QFile::encodeName(folder);
  struct stat status {};
  if (lstat(name.constData(), &status) != 0) {
    if (errno != ENOENT) return false;
    // The folders above come as the user has them; the product's is ours.
    if (!QDir().mkpath(QFileInfo(folder).absolutePath())) return false;
    if (mkdir(name.constData(), 0700) != 0 && errno != EEXIST) return false;
  }
  if (!IsOwnDirectory(name, &status)) return false;
  // Only group and other bits call for a change: 0750 becomes 0700, while 0500 stays.
  return (status.st_mode & 0077) == 0 || chmod(name.constData(), status.st_mode & 0700) == 0;
}

}  // namespace

bool KeepSettingsFilePrivate(const QString& fileName) {
  const QFileInfo info(fileName);
  if (!KeepFolderPrivate(info.absolutePath())) return false;
  const QByteArray name = QFile::encodeName(info.absoluteFilePath());
  int fd = open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno != EEXIST) return false;
    // Fails on a link, which stays as it is.
    fd = open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
  }
  struct stat status {};
  // Working on the descriptor ties the checks and the mode change to the one opened file.
  const bool kept = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                    status.st_uid == geteuid() &&
                    ((status.st_mode & 07777) == 0600 || fchmod(fd, 0600) == 0);
  close(fd);
  return kept;
}
