#include "app/file_arguments.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QVector>

#include "imageio/safe_replace.h"

void ScanFolder(QStringList& files, const QString& folder, QStringList* notRegular) {
  // An explicit stack rather than recursion, and every folder once by its
  // canonical path: a link loop would otherwise recurse until the stack
  // overflows.
  QSet<QString> visited;
  QVector<QString> pending{folder};
  while (!pending.isEmpty()) {
    const QString current = pending.takeLast();
    const QFileInfo info(current);
    if (!info.isDir()) continue;
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty() || visited.contains(canonical)) continue;
    visited.insert(canonical);

    const QDir dir(current);
    // System too, so a pipe named like a photo is reported, not dropped.
    // The suffix is compared here: Qt's name filters match no name that
    // holds a byte which is not UTF-8.
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files | QDir::System, QDir::NoSort)) {
      const QString suffix = file.suffix().toLower();
      if (suffix != QLatin1String("jpg") && suffix != QLatin1String("jpeg")) continue;
      // What a killed save of an earlier version left: half a picture.
      if (file.fileName().startsWith(QLatin1String(kLegacyTemporaryPrefix))) continue;
      if (file.isFile())
        files.append(file.absoluteFilePath());
      else if (notRegular && file.exists() && !file.isDir())
        notRegular->append(file.absoluteFilePath());
    }
    const QFileInfoList subFolders =
        dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    // Reversed, so the first sub-folder is scanned next.
    for (auto it = subFolders.crbegin(); it != subFolders.crend(); ++it)
      pending.append(it->absoluteFilePath());
  }
}

FileArgumentKind AddFileArgument(QStringList& files, const QString& path,
                                 const QStringList& supportedSuffixes, QStringList* notRegular) {
  const QFileInfo info(path);
  if (!info.exists()) return FileArgumentKind::kMissing;
  if (info.isFile()) {
    if (!supportedSuffixes.contains(info.suffix().toLower())) return FileArgumentKind::kRejected;
    files.append(path);
    return FileArgumentKind::kImage;
  }
  if (info.isDir()) {
    ScanFolder(files, path, notRegular);
    return FileArgumentKind::kFolder;
  }
  return FileArgumentKind::kOther;
}

QString WrongFormatFilesMessage(const QString& rejectedNames) {
  return QCoreApplication::translate(
             "StandaloneHostApplication",
             "Cannot process these files, they are in the wrong file format:\n\n%1")
      .arg(rejectedNames);
}

QString NotRegularFilesMessage(const QString& names) {
  return QCoreApplication::translate(
             "CommandLine",
             "These are pipes, sockets or devices, not image files; they were not opened:\n\n%1")
      .arg(names);
}

QString WrongFormatFileMessage(const QString& fileName) {
  return QCoreApplication::translate("StandaloneHostApplication",
                                     "Cannot process this file, wrong file format:\n\n%1")
      .arg(fileName);
}
