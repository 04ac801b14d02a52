#include "app/file_arguments.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QVector>

QStringList SupportedImageFileSuffixes() {
  return {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("tif"),
          QStringLiteral("tiff")};
}

void ScanFolder(QStringList& files, const QString& folder) {
  // An explicit stack rather than recursion, and every folder once by its
  // canonical path: a link loop would otherwise recurse until the stack
  // overflows.
  QSet<QString> visited;
  QVector<QString> pending{folder};
  const QStringList jpegNames{QStringLiteral("*.jpg"), QStringLiteral("*.jpeg")};
  while (!pending.isEmpty()) {
    const QString current = pending.takeLast();
    const QFileInfo info(current);
    if (!info.isDir()) continue;
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty() || visited.contains(canonical)) continue;
    visited.insert(canonical);

    const QDir dir(current);
    for (const QFileInfo& file : dir.entryInfoList(jpegNames, QDir::Files, QDir::NoSort))
      files.append(file.absoluteFilePath());
    const QFileInfoList subFolders =
        dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    // Reversed, so the first sub-folder is scanned next.
    for (auto it = subFolders.crbegin(); it != subFolders.crend(); ++it)
      pending.append(it->absoluteFilePath());
  }
}

FileArgumentKind AddFileArgument(QStringList& files, const QString& path,
                                 const QStringList& supportedSuffixes) {
  const QFileInfo info(path);
  if (!info.exists()) return FileArgumentKind::kMissing;
  if (info.isFile()) {
    if (!supportedSuffixes.contains(info.suffix().toLower())) return FileArgumentKind::kRejected;
    files.append(path);
    return FileArgumentKind::kImage;
  }
  if (info.isDir()) {
    ScanFolder(files, path);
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

QString WrongFormatFileMessage(const QString& fileName) {
  return QCoreApplication::translate("StandaloneHostApplication",
                                     "Cannot process this file, wrong file format:\n\n%1")
      .arg(fileName);
}
