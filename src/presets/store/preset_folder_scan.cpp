/*
 * Walks a preset tree with an explicit stack and turns each preset file into a record.
 * WalkPresetFolder does the traversal and hands every folder it enters to a callback;
 * ScanPresetTree supplies such a callback, which builds the keys of a folder before it opens that
 * folder's files. Both rely on relative paths that start with a slash, so joining is plain
 * concatenation.
 */
#include "presets/store/preset_folder_scan.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include "presets/preset_file.h"
#include "presets/preset_file_name.h"
#include "presets/store/setting_entry.h"

namespace {

const QString kRecentlyUsedFolderEnd = QStringLiteral("Recently Used");

}  // namespace

bool IsPresetFileName(const QString& fileName) {
  return fileName.endsWith(QLatin1String(kPresetFileSuffix), Qt::CaseInsensitive);
}

void WalkPresetFolder(const QString& presetFolder,
                      const std::function<bool(const PresetFolderVisit&)>& visit) {
  // Trailing slashes go because each relative part brings its own: "/data/X//" becomes "/data/X",
  // and adding "/a" gives "/data/X/a". A lone "/" is kept.
  QString top = presetFolder;
  while (top.size() > 1 && top.endsWith(QLatin1Char('/'))) top.chop(1);
  if (top.isEmpty()) return;

  QSet<QString> entered;
  // Relative folders still to visit; the next one last.
  QStringList pending{QString()};
  while (!pending.isEmpty()) {
    const QString relative = pending.takeLast();
    const QString absolute = top + relative;
    const QFileInfo info(absolute);
    // A folder can vanish between being listed and being taken from the stack; it is then passed
    // over and the walk goes on.
    if (!info.isDir()) continue;
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty() || entered.contains(canonical)) continue;
    // Marked before its sub-folders are listed, so a link below that leads back here is dropped
    // when its turn comes.
    entered.insert(canonical);

    const QDir dir(absolute);
    PresetFolderVisit folder;
    folder.absoluteFolder = absolute;
    folder.relativeFolder = relative;
    // A case-sensitive suffix of the whole relative path: "/Recently Used" and "/Soft/Recently
    // Used" match, "/Recently Used/Old" does not.
    folder.recent = !relative.isEmpty() && relative.endsWith(kRecentlyUsedFolderEnd);
    // No name filter: the suffix test is ours, so its case rule is explicit.
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
      if (IsPresetFileName(name)) folder.presetFiles.append(name);
    }
    if (!visit(folder)) return;

    const QStringList subFolders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // Pushed in reverse because takeLast pops from the end: with sub-folders "A" and "B" the stack
    // ends in B, A, so A and everything below it come before B.
    for (int i = subFolders.size() - 1; i >= 0; --i) {
      pending.append(relative + QLatin1Char('/') + subFolders.at(i));
    }
  }
}

QVector<ScannedPreset> ScanPresetTree(const QString& presetFolder, bool isUser,
                                      const std::function<bool(const QString& key)>& skipKey,
                                      const QString& uiLanguage) {
  QVector<ScannedPreset> found;
  WalkPresetFolder(presetFolder, [&](const PresetFolderVisit& folder) {
    // First the folder's keys, then its headers: the order is settled
    // before any file is opened.
    const int first = found.size();
    QStringList files;
    for (const QString& name : folder.presetFiles) {
      ScannedPreset preset;
      preset.relativePath = folder.relativeFolder + QLatin1Char('/') + name;
      preset.isUser = isUser;
      preset.recent = folder.recent;
      preset.key = MakeSettingKey(preset.relativePath, isUser, folder.recent);
      // A skipped preset enters neither list, which keeps found (from first on) and files in step.
      if (skipKey && skipKey(preset.key)) continue;
      found.append(preset);
      files.append(folder.absoluteFolder + QLatin1Char('/') + name);
    }
    // If earlier folders left 5 records, first is 5 and found[5] pairs with files.at(0). Nothing
    // is appended in this loop, so the reference into found stays valid.
    for (int i = first; i < found.size(); ++i) {
      ScannedPreset& preset = found[i];
      preset.headerRead = ReadPresetInfo(files.at(i - first), QString(), preset.name, preset.category,
                                         preset.description, &preset.filterMode, uiLanguage);
      if (!preset.headerRead) {
        preset.name.clear();
        preset.category.clear();
        preset.description.clear();
        preset.filterMode = 0;
      }
    }
    return true;
  });
  return found;
}
