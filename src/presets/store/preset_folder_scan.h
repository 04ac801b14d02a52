// Walking a preset folder tree and reading the presets found in it: how the
// catalogue fills itself without a manifest, and how it picks up presets that
// appeared in the user folder. The background check walks the same way, so
// both always agree on which files a tree holds and on their keys.
//
// A tree is the factory or the user preset folder with all its sub-folders.
// Preset files are the regular files (or links to them) whose names end in
// ".f1s" in any case; hidden entries are not looked at. Each folder's files
// come in name order, then its sub-folders, each in name order. Relative
// paths are built from the walk itself ("/" + sub-folders + "/" + name), so
// no prefix is ever cut out of a path. Files lying directly in a sub-folder
// whose name ends with "Recently Used" are recently used presets; its own
// sub-folders hold ordinary ones. A folder is entered once by its canonical
// path, so a link loop or a second link to the same folder adds nothing. An
// empty or missing preset folder is not walked at all.
//
// QtCore only; no catalogue, no scene. Runs on any thread.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

#include "params/ui_language.h"

// True for a file name ending in ".f1s" in any case.
bool IsPresetFileName(const QString& fileName);

// One folder of a tree, as the walk meets it.
struct PresetFolderVisit {
  // The preset folder's text + relativeFolder.
  QString absoluteFolder;
  // Empty for the preset folder itself, else "/a/b".
  QString relativeFolder;
  // Its files are recently used presets.
  bool recent = false;
  // The preset file names directly in it, in name order.
  QStringList presetFiles;
};

// Visits the tree folder by folder, depth first; `visit` returns false to
// end the walk there.
void WalkPresetFolder(const QString& presetFolder,
                      const std::function<bool(const PresetFolderVisit&)>& visit);

// One preset file the scan met, with the header texts when they could be read.
struct ScannedPreset {
  // MakeSettingKey(relativePath, isUser, recent).
  QString key;
  // Begins with "/".
  QString relativePath;
  // The kind of tree it was found in, as the caller gave it.
  bool isUser = false;
  bool recent = false;
  // False when ReadPresetInfo refused the header: the preset stays out of
  // the catalogue, its key still takes its place in the order.
  bool headerRead = false;
  QString category;
  QString name;
  QString description;
  // The FiMO code; 0 when the document has none.
  int filterMode = 0;
};

// Every preset file of the tree in walk order, its header read (in the UI
// language, any "filter" attribute accepted). Files whose key `skipKey`
// names are left out unread: once the browser shows the catalogue, only new
// presets are read. isUser tells the user tree from the factory one.
QVector<ScannedPreset> ScanPresetTree(const QString& presetFolder, bool isUser,
                                      const std::function<bool(const QString& key)>& skipKey = {},
                                      const QString& uiLanguage = UILanguage());
