// Where the thumbnail jobs find a preset's file: a setting key resolved to
// an absolute path on the GUI thread, when a job is handed over, so that no
// pool thread reads the catalogue.
//
// Keys are the catalogue's: ">" + the path relative to the factory preset
// folder, or "<" + the path relative to the user preset folder, each path
// beginning with its own "/" (">/Ink/Ink__Fine Pen.f1s"). The catalogue
// implements this over its entries; FolderPresetSource maps the keys straight
// onto folders (the bad-input gallery, the benchmarks, the tests). QtCore only.
#pragma once

#include <QString>

class PresetSource {
 public:
  virtual ~PresetSource() = default;
  // The absolute path of the preset file the key names; empty when the key
  // names none.
  virtual QString PresetFilePath(const QString& key) const = 0;
};

class FolderPresetSource : public PresetSource {
 public:
  // Either folder may be empty: its keys then name nothing.
  explicit FolderPresetSource(const QString& factoryFolder, const QString& userFolder = QString());

  // The file under the key's folder; empty for another prefix, a path the
  // catalogue would refuse (IsValidPresetRelativePath), or a missing file.
  QString PresetFilePath(const QString& key) const override;

 private:
  QString factoryFolder;
  QString userFolder;
};
