// "Fav.dat": the setting keys of the favourite presets, one per line in
// ascending key order, UTF-8, each line ended by CR LF (LF alone is read
// too). Written beside itself and renamed over the old file, so a failed
// write keeps the old contents. No function here shows a message or touches
// the browser.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include "presets/store/setting_entry.h"

// Files larger than this are read only this far; the rest counts as stale.
constexpr qint64 kMaxFavoritesBytes = 16 * 1024 * 1024;

// Every favourite of the catalogue; an empty file when there is none. False
// when nothing could be written (an empty path too).
bool WriteFavoritesFile(const QString& favoritesPath, const QMap<QString, SettingEntryPtr>& catalogue);

struct FavoritesReading {
  // Keys newly marked, each once, in file order: the browser's favourite marks.
  QStringList marked;
  // A line matched no key, so the file was rewritten from the catalogue.
  bool rewritten = false;
};

// Sets the favourite flag of every entry whose key is exactly a line of the
// file; never clears one. A missing file marks nothing. Lines that match no
// key (empty, a deleted preset's, damaged text) make it rewrite the file.
FavoritesReading ReadFavoritesFile(const QString& favoritesPath,
                                   const QMap<QString, SettingEntryPtr>& catalogue);
