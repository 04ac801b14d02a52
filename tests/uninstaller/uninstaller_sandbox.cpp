/*
 * Keeps a test tree in one temporary folder and a decoy file in another, and turns a path inside
 * the tree into a host path by putting the root in front. The functions that create entries make
 * the parent folders first and return false on failure. The decoy's hash is taken once, in the
 * constructor, and later checks compare against it.
 */
#include "uninstaller/uninstaller_sandbox.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace uninstaller_test {

namespace {

QByteArray Sha1Of(const QByteArray& path) {
  QFile file(QFile::decodeName(path));
  if (!file.open(QIODevice::ReadOnly)) return QByteArray();
  return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1);
}

}  // namespace

Sandbox::Sandbox() {
  // Folders the checks accept: writable by their owner alone.
  ::umask(022);
  // Canonical, so the root itself contains no symlink. IsValid() has to hold before any path is
  // used: for a folder that does not exist this gives an empty root.
  root_path_ = QFile::encodeName(QFileInfo(root_.path()).canonicalFilePath());
  decoy_path_ = QFile::encodeName(QFileInfo(outside_.path()).canonicalFilePath()) + "/decoy.txt";
  QFile decoy(QFile::decodeName(decoy_path_));
  if (decoy.open(QIODevice::WriteOnly)) decoy.write("a file no uninstall may touch\n");
  // Closing flushes the buffered bytes, which the hash below must see.
  decoy.close();
  decoy_hash_ = Sha1Of(decoy_path_);
}

QString Sandbox::HostName(const QByteArray& path) const { return QFile::decodeName(Host(path)); }

bool Sandbox::Write(const QByteArray& path, const QByteArray& bytes, unsigned mode) const {
  const QString host = HostName(path);
  if (!QDir().mkpath(QFileInfo(host).path())) return false;
  QFile file(host);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) return false;
  file.close();
  // chmod is not subject to the umask and also corrects a file that existed before: 0666 stays
  // 0666, where creation under 022 would give 0644.
  return ::chmod(Host(path).constData(), mode) == 0;
}

bool Sandbox::MakeFolder(const QByteArray& path) const { return QDir().mkpath(HostName(path)); }

bool Sandbox::MakeLink(const QByteArray& target, const QByteArray& path) const {
  if (!QDir().mkpath(QFileInfo(HostName(path)).path())) return false;
  // The target is stored as given, without the root in front, and need not exist.
  return ::symlink(target.constData(), Host(path).constData()) == 0;
}

bool Sandbox::Exists(const QByteArray& path) const {
  struct stat entry;
  return ::lstat(Host(path).constData(), &entry) == 0;
}

QByteArray Sandbox::Read(const QByteArray& path) const {
  QFile file(HostName(path));
  // A missing file and an empty one look the same here; Exists() tells them apart.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool Sandbox::DecoyIsUnchanged() const {
  struct stat entry;
  // lstat and S_ISREG reject a symlink put in the decoy's place, even one leading to equal bytes.
  return ::lstat(decoy_path_.constData(), &entry) == 0 && S_ISREG(entry.st_mode) && Sha1Of(decoy_path_) == decoy_hash_;
}

}  // namespace uninstaller_test
