// Files a new entry in the catalogue, as every way of learning about a
// preset does (the manifest, the folder scan, saving and editing).
#pragma once

#include <QMap>
#include <QString>
#include <cstdint>

#include "presets/store/setting_entry.h"

// A recently used entry is never a user entry, whatever isUser says. An
// entry already filed under the key is replaced. Returns the key; the key
// order and the browser are the caller's.
QString RegisterEntry(QMap<QString, SettingEntryPtr>& catalogue, const QString& category,
                      const QString& name, const QString& path, const QString& description,
                      bool isUser, bool recent, int32_t filterMode);
