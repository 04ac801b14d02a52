/*
 * Turns a prefixed preset key into a file path by choosing a folder, checking the rest of the key
 * and testing that the file exists.
 */
#include "ui/preview/preset_source.h"

#include <QDir>
#include <QFileInfo>

#include "presets/preset_relative_path.h"

namespace {

QString CleanFolder(const QString& folder) {
  // An empty name stays empty, since QDir would resolve it to the working directory.
  return folder.isEmpty() ? QString() : QDir::cleanPath(QDir(folder).absolutePath());
}

}  // namespace

FolderPresetSource::FolderPresetSource(const QString& factoryFolder, const QString& userFolder)
    : factoryFolder(CleanFolder(factoryFolder)), userFolder(CleanFolder(userFolder)) {}

QString FolderPresetSource::PresetFilePath(const QString& key) const {
  const QString& folder = key.startsWith(QLatin1Char('>')) ? factoryFolder
                          : key.startsWith(QLatin1Char('<')) ? userFolder
                                                             : QString();
  if (folder.isEmpty()) return QString();
  // A key is outside input (favourites files, requests): it must stay inside its folder.
  const QString relative = key.mid(1);
  if (!IsValidPresetRelativePath(relative)) return QString();
  // The relative part brings its own slash: folder /p and key >/Ink/a.f1s give /p/Ink/a.f1s.
  const QString path = folder + relative;
  return QFileInfo(path).isFile() ? path : QString();
}
