// The import of the previous major version's presets into the user folder:
// full presets of each filter name and component presets of each layer
// name, read from the old folders (never changed), upgraded and written as
// user presets of this version, with an HTML account folder by folder.
//
// No widgets: the preferences (ui/preferences/preset_import_window.h) add
// the wait cursor, the result window and the signal. GUI thread, or any one
// thread while nothing else writes the settings or the user folder.
#pragma once

#include <QString>
#include <QStringList>

class Filter;

struct PresetImportResult {
  QString html;
  // At least one preset was written.
  bool wroteAny = false;
  // Full presets processed (written or failed, not skipped): the usage
  // counter "ImportedSettings".
  int fullPresetsProcessed = 0;
};

// One folder name's lists as " <escaped base name><br>" entries, appended
// to html: the failed block first, then the upgraded one, each under the
// "Results for folder" heading; a later run (laterRun) words them
// differently and reports "No new settings were found." for a folder
// without upgrades.
void AppendImportResultHtml(const QString& folderName, const QString& upgradedList,
                            const QString& failedList, bool laterRun, QString* html);

// The "*.f1s" files (no hidden ones, no folders) of the old folders in
// order, each folder's files sorted by name with letter case counting.
QStringList PreviousVersionPresetFiles(const QStringList& folders);

// Full presets of filterName from filter.GetPreviousVersionFolders into
// productFolder/<filter name>/, named by category and name as user presets
// are. An existing target is skipped unlisted; a file that cannot be read,
// is larger than the preset store reads, is no readable preset, has a name
// no file can carry or cannot be written is listed as failed. The wording
// follows "User Settings Imported" as it stands. True when one was written;
// processed (may be null) counts the files that were not skipped.
bool ImportPreviousVersionPresets(const Filter& filter, const QString& filterName,
                                  const QString& productFolder, QString* html,
                                  int* processed = nullptr);
// Component presets of layerName into productFolder/<layerName>/ under
// their own file names, holding only the keys their files carry.
bool ImportPreviousVersionLayerPresets(const Filter& filter, const QString& layerName,
                                       const QString& productFolder, QString* html);

// Every filter name, then every layer name, then "User Settings Imported"
// true. An empty productFolder (the user folder cannot be made) fails every
// file found and writes nothing.
PresetImportResult ImportAllPreviousVersionPresets(const Filter& filter,
                                                   const QString& productFolder);
