// The one way the uninstaller touches the file system. A path counts only
// when it is absolute, holds no "." or ".." part and lies strictly below one
// of the roots; it is then reached from the root's folder one part at a
// time without following a symlink, so nothing can be swapped in between.
// The last part is never followed either: a symlink is removed as a link.
// Paths are as recorded; with a sandbox every one is taken under it.
#pragma once

#include <QByteArray>
#include <QList>

namespace uninstaller {

// Owns one descriptor.
class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();
  int Get() const { return fd_; }
  bool IsValid() const { return fd_ >= 0; }
  int Release();

 private:
  int fd_;
};

class GuardedTree {
 public:
  // `sandbox`: empty for the real tree, else an absolute canonical folder.
  explicit GuardedTree(QByteArray sandbox = QByteArray()) : sandbox_(std::move(sandbox)) {}

  // Adds a root; false (and nothing added) when it is not a clean absolute path.
  bool AddRoot(const QByteArray& root);
  const QList<QByteArray>& Roots() const { return roots_; }
  const QByteArray& Sandbox() const { return sandbox_; }
  // Where a recorded path lies on this machine.
  QByteArray HostPath(const QByteArray& path) const;

  // The root the path lies strictly below (the deepest one), or empty.
  QByteArray RootOf(const QByteArray& path) const;
  // A clean absolute path: the parts with "/" before each; empty when the
  // path is relative, holds a NUL, "." or "..", or is "/" alone.
  static QByteArray Clean(const QByteArray& path);
  // Why the path is refused, or empty when it is accepted.
  QByteArray RefusalOf(const QByteArray& path) const;

  // The folder that holds the path's last part, reached without a symlink,
  // and that part's name. Invalid when refused or missing.
  UniqueFd OpenParent(const QByteArray& path, QByteArray* name) const;
  // The folder itself (a root or below one).
  UniqueFd OpenFolder(const QByteArray& path) const;
  // A file for reading: never through a symlink, the last part included.
  UniqueFd OpenFile(const QByteArray& path) const;

  // Unlinks a regular file or a symlink (never its target); anything else
  // stays. True when the entry is gone.
  bool RemoveFile(const QByteArray& path) const;
  // Removes the folder when it is empty.
  bool RemoveEmptyFolder(const QByteArray& path) const;

 private:
  UniqueFd OpenRoot(const QByteArray& root) const;

  QByteArray sandbox_;
  QList<QByteArray> roots_;
};

}  // namespace uninstaller
