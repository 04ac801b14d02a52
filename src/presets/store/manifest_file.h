// "manifest.xml": the catalogue's listing with its texts already resolved
// for one UI language, so a start need not read every preset file.
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <en-us>
//       <s cat="Portraits" set="Soft Light" tooltip="..." user="YES" recent="NO"
//          filterMode="1181306704" path="/Paint/Portraits__Soft Light.f1s"/>
//
// One "s" per preset in the browser's order; the favourite marks live in
// "Fav.dat" instead. The file is written beside itself and renamed over the
// old one, so a failed or interrupted write leaves the previous manifest.
// Reading treats the file as outside input. No function here shows a
// message or touches the catalogue or the browser; SettingsManager files
// what is read.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>
#include <cstdint>

#include "presets/store/setting_entry.h"

// The entries of `orderedKeys`, in that order, under a root named
// `uiLanguage`; keys the catalogue does not hold are left out. False, with
// the old file unchanged, when nothing could be written (an empty path too).
bool WriteManifestFile(const QString& manifestPath, const QString& uiLanguage,
                       const QStringList& orderedKeys,
                       const QMap<QString, SettingEntryPtr>& catalogue);

// One "s" element as the file gives it, for RegisterEntry.
struct ManifestEntry {
  QString category;
  QString name;
  QString path;
  QString description;
  bool user = false;    // "user" is exactly "YES"
  bool recent = false;  // "recent" is exactly "YES"
  int32_t filterMode = 0;  // 0 when "filterMode" is no 32-bit decimal number
};

struct ManifestReading {
  // The manifest can stand for the folders; otherwise they are scanned.
  bool usable = false;
  // In file order; when the reading stopped at a fault, those before it.
  QVector<ManifestEntry> entries;
};

// Not usable when the file cannot be opened, its root is another language,
// an "s" lacks "cat", "set" or "path" or has a path IsValidPresetRelativePath
// refuses, or the XML is malformed. A file cut short gives what came before
// the cut and is usable, as is an empty one.
ManifestReading ReadManifestFile(const QString& manifestPath, const QString& uiLanguage);
