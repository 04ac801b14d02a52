#include "host/standalone/parent_application.h"

#include <unistd.h>

#include <QFile>
#include <QLatin1String>
#include <algorithm>
#include <vector>

namespace {

// An empty folder would be a prefix of every path: it matches nothing.
bool StartsWithFolder(const QString& path, const QString& folder) {
  return !folder.isEmpty() && path.startsWith(folder, Qt::CaseInsensitive);
}

// The file name up to its first dot.
QString BaseName(const QString& path) {
  const int slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
  const QString name = path.mid(slash + 1);
  const int dot = name.indexOf(QLatin1Char('.'));
  return dot < 0 ? name : name.left(dot);
}

}  // namespace

ParentProcess ReadParentProcess() {
  ParentProcess parent;
  const QByteArray link = "/proc/" + QByteArray::number(qint64(::getppid())) + "/exe";
  std::vector<char> target(4096);
  const ssize_t length = ::readlink(link.constData(), target.data(), target.size());
  // A full buffer may hold a cut path: treat it as unreadable.
  if (length > 0 && size_t(length) < target.size())
    parent.executablePath = QFile::decodeName(QByteArray(target.data(), int(length)));
  return parent;
}

ParentHost DetectParentHost(const ParentProcess& parent) {
  ParentHost host;
  const QString& path = parent.executablePath;
  if (path.contains(QLatin1String("lightroom.exe")) ||
      StartsWithFolder(path, parent.programFilesFolder) ||
      StartsWithFolder(path, parent.programFilesX86Folder))
    host.hostKind = 2;
  // A debugger started the program.
  if (path.contains(QLatin1String("msvsmon.exe")) || path.contains(QLatin1String("devenv.exe")))
    host.hostKind = 1;
  if (parent.hasFileVersion) {
    QString name = BaseName(path);
    if (name.toLower().contains(QLatin1String("lightroom"))) name = QStringLiteral("LR");
    // One pass, so a name holding "%2" stays as it is.
    const QString major = QString::number(parent.fileVersionMS >> 16);
    const QString minor = QString::number(parent.fileVersionMS & 0xffff);
    host.hostNameAndVersion = QStringLiteral("%1 %2.%3").arg(name, major, minor);
  }
  return host;
}
