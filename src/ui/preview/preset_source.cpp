#include "ui/preview/preset_source.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString CleanFolder(const QString& folder) {
  return folder.isEmpty() ? QString() : QDir::cleanPath(QDir(folder).absolutePath());
}

}  // namespace

FolderPresetSource::FolderPresetSource(const QString& factoryFolder, const QString& userFolder)
    : factoryFolder(CleanFolder(factoryFolder)), userFolder(CleanFolder(userFolder)) {}

QString FolderPresetSource::PresetFilePath(const QString& key) const {
  if (key.size() < 2) return QString();
  const QString& folder = key.startsWith(QLatin1Char('>')) ? factoryFolder
                          : key.startsWith(QLatin1Char('<')) ? userFolder
                                                             : QString();
  if (folder.isEmpty()) return QString();
  const QString relative = key.mid(1);
  if (QDir::isAbsolutePath(relative)) return QString();
  const QString path = QDir::cleanPath(folder + QLatin1Char('/') + relative);
  // A key is outside input (favourites files, requests): it must stay inside its folder.
  if (!path.startsWith(folder + QLatin1Char('/'))) return QString();
  return QFileInfo(path).isFile() ? path : QString();
}
