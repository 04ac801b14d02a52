// One preset the catalogue knows: where its file lies relative to its
// preset folder, and what the browser shows of it. Filed under its setting
// key: "<" + path for a user or recently used preset, ">" + path for a
// factory one.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

struct SettingEntry {
  // Relative to the factory or user preset folder; begins with "/".
  QString path;
  // In the UI language; the thumbnail's tooltip.
  QString description;
  // Listed in "Fav.dat".
  bool favourite = false;
  // A user preset; never set for a recently used one.
  bool user = false;
  // The preset's medium (its FiMO value).
  int32_t filterMode = 0;
  // The file lies in a folder whose path ends with "Recently Used".
  bool recent = false;
  QString category;
  QString name;
};

using SettingEntryPtr = std::shared_ptr<SettingEntry>;

// "<" + relativePath for a user or recently used preset, else ">" + it.
inline QString MakeSettingKey(const QString& relativePath, bool isUser, bool recent) {
  return ((isUser || recent) ? QStringLiteral("<") : QStringLiteral(">")) + relativePath;
}
