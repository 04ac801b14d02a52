/*
 * Turns a process id into a short host label: the /proc link gives the path, the reader gives the
 * version word, and both are formatted together. A step that yields nothing ends in the error
 * text.
 */
#include "host/remote/host_identity.h"

#include <QFileInfo>

QString HostVersionError() { return QStringLiteral("VersionError"); }

QString HostNameAndVersionText(const QString& filePath, uint32_t versionMostSignificant) {
  const QString fileName = QFileInfo(filePath).fileName();
  QString name = fileName.section(QLatin1Char('.'), 0, 0);
  const QString lower = name.toLower();
  if (lower.contains(QLatin1String("photoshop"))) {
    name = QStringLiteral("PS");
    // Looked for only after "photoshop" matched, so a name with just "elements" stays as it is.
    if (lower.contains(QLatin1String("elements"))) name += QLatin1Char('E');
  }
  // The word 0x000F0002 splits into 15 and 2, written "15.2".
  return QStringLiteral("%1 %2.%3")
      .arg(name)
      .arg(versionMostSignificant >> 16)
      .arg(versionMostSignificant & 0xffffu);
}

QString HostExecutablePath(int pid) {
  if (pid <= 0) return QString();
  return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
}

std::optional<uint32_t> NoFileVersion(const QString&) { return std::nullopt; }

QString ReadHostNameAndVersion(int pid, const FileVersionReader& readVersion) {
  const QString path = HostExecutablePath(pid);
  if (path.isEmpty() || !readVersion) return HostVersionError();
  const std::optional<uint32_t> version = readVersion(path);
  if (!version) return HostVersionError();
  return HostNameAndVersionText(path, *version);
}
