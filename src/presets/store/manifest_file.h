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
// Reading treats the file as outside input. No function here shows a message
// or touches the browser.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include "presets/store/setting_entry.h"

// The entries of `orderedKeys`, in that order, under a root named
// `uiLanguage`; keys the catalogue does not hold are left out. False, with
// the old file unchanged, when nothing could be written (an empty path too).
bool WriteManifest(const QString& manifestPath, const QString& uiLanguage,
                   const QStringList& orderedKeys, const QMap<QString, SettingEntryPtr>& catalogue);

// Replaces catalogue and keyOrder with the manifest's entries (favourite
// flags cleared). False when the file cannot be opened, its root is another
// language, or an "s" lacks "cat", "set" or "path" or has a path that is not
// a safe setting path, or the XML is malformed; the entries before the
// fault stay. A file cut short keeps what came before it and gives true, as
// does an empty one.
bool ReadManifest(const QString& manifestPath, const QString& uiLanguage,
                  QMap<QString, SettingEntryPtr>& catalogue, QStringList& keyOrder);
