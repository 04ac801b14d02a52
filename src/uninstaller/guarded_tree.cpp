/*
 * Checks recorded paths as text against the list of roots, then acts on them through folder
 * descriptors opened one part at a time. RootOf picks the root, OpenParent walks from it to the
 * folder above the last part, and the open and remove methods use that descriptor with the bare
 * name. Roots must be added first, since with none every path is refused. The sandbox plays no
 * part in the comparisons, which work on paths as recorded.
 */
#include "uninstaller/guarded_tree.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "uninstaller/path_components.h"

namespace uninstaller {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Opens `parts` one by one below `fd`; invalid at the first refusal.
UniqueFd WalkDown(UniqueFd fd, const QList<QByteArray>& parts, int count) {
  // openat runs before the move assignment closes the previous folder, so each step still has its
  // parent open.
  for (int i = 0; i < count && fd.IsValid(); ++i)
    fd = UniqueFd(::openat(fd.Get(), parts.at(i).constData(), kFolderFlags));
  return fd;
}

// The parts of `path` below `root`; both are clean.
QList<QByteArray> PartsBelow(const QByteArray& root, const QByteArray& path) {
  // Root /opt/app and path /opt/app/lib/x leave /lib/x, so the parts are lib and x. The root "/"
  // cuts nothing, as its slash also starts the first part.
  return PathComponents(path.mid(root == "/" ? 0 : root.size())).Parts();
}

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.Release();
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

int UniqueFd::Release() {
  const int fd = fd_;
  // The caller now owns the descriptor; -1 keeps the destructor from closing it.
  fd_ = -1;
  return fd;
}

QByteArray GuardedTree::Clean(const QByteArray& path) {
  if (!path.startsWith('/') || path.contains('\0')) return QByteArray();
  const PathComponents components(path);
  for (const QByteArray& part : components.Parts())
    if (part == "." || part == "..") return QByteArray();
  return components.Join();
}

bool GuardedTree::AddRoot(const QByteArray& root) {
  // "/" alone is a root too: an installation at the top of the tree.
  const QByteArray clean = root == "/" ? root : Clean(root);
  // A root that Clean would rewrite is refused, not corrected, so roots_ holds only the spelling
  // the caller gave.
  if (clean.isEmpty() || clean != root) return false;
  if (!roots_.contains(clean)) roots_.append(clean);
  return true;
}

QByteArray GuardedTree::HostPath(const QByteArray& path) const { return sandbox_ + path; }

QByteArray GuardedTree::RootOf(const QByteArray& path) const {
  const QByteArray clean = Clean(path);
  QByteArray best;
  if (clean.isEmpty()) return best;
  for (const QByteArray& root : roots_) {
    // The test for a slash keeps /opt/app2 from counting as below /opt/app, and the size test
    // leaves out the root itself.
    const bool below = root == "/" || (clean.startsWith(root) && clean.size() > root.size() &&
                                       clean.at(root.size()) == '/');
    if (below && root.size() > best.size()) best = root;
  }
  return best;
}

QByteArray GuardedTree::RefusalOf(const QByteArray& path) const {
  // Clean is empty for a NUL or a relative path too, so these two are tested first to give their
  // own reason.
  if (path.contains('\0')) return "holds a NUL byte";
  if (!path.startsWith('/')) return "is not absolute";
  if (Clean(path).isEmpty()) return "holds \".\" or \"..\"";
  if (RootOf(path).isEmpty()) return "lies outside the installation";
  return QByteArray();
}

UniqueFd GuardedTree::OpenRoot(const QByteArray& root) const {
  UniqueFd top(::open(sandbox_.isEmpty() ? "/" : sandbox_.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const QList<QByteArray> parts = PathComponents(root).Parts();
  return WalkDown(std::move(top), parts, parts.size());
}

UniqueFd GuardedTree::OpenParent(const QByteArray& path, QByteArray* name) const {
  const QByteArray root = RootOf(path);
  if (root.isEmpty()) return UniqueFd();
  // RootOf accepts only paths strictly below the root, so there is at least one part and last() is
  // valid.
  const QList<QByteArray> parts = PartsBelow(root, Clean(path));
  *name = parts.last();
  return WalkDown(OpenRoot(root), parts, parts.size() - 1);
}

UniqueFd GuardedTree::OpenFolder(const QByteArray& path) const {
  const QByteArray clean = Clean(path);
  // A root need not lie below another root, so OpenParent could refuse it; it is opened directly.
  if (!clean.isEmpty() && roots_.contains(clean)) return OpenRoot(clean);
  QByteArray name;
  UniqueFd parent = OpenParent(path, &name);
  if (!parent.IsValid()) return parent;
  return UniqueFd(::openat(parent.Get(), name.constData(), kFolderFlags));
}

UniqueFd GuardedTree::OpenFile(const QByteArray& path) const {
  QByteArray name;
  UniqueFd parent = OpenParent(path, &name);
  if (!parent.IsValid()) return parent;
  // O_NONBLOCK: a FIFO put in the file's place must not hang the open.
  return UniqueFd(::openat(parent.Get(), name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
}

bool GuardedTree::RemoveFile(const QByteArray& path) const {
  QByteArray name;
  const UniqueFd parent = OpenParent(path, &name);
  if (!parent.IsValid()) return false;
  struct stat entry;
  // An entry already missing counts as removed, but a missing parent folder has answered false
  // above.
  if (::fstatat(parent.Get(), name.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISREG(entry.st_mode) && !S_ISLNK(entry.st_mode)) return false;
  return ::unlinkat(parent.Get(), name.constData(), 0) == 0;
}

bool GuardedTree::RemoveEmptyFolder(const QByteArray& path) const {
  QByteArray name;
  const UniqueFd parent = OpenParent(path, &name);
  // rmdir never follows a symlink and never empties a folder.
  return parent.IsValid() && ::unlinkat(parent.Get(), name.constData(), AT_REMOVEDIR) == 0;
}

}  // namespace uninstaller
