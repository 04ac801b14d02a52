/*
 * Builds an entry from the arguments and files it in the caller's map under the key made from its
 * path and flags. The favourite mark starts false, so replacing an entry drops the mark the old
 * one had.
 */
#include "presets/store/register_entry.h"

QString RegisterEntry(QMap<QString, SettingEntryPtr>& catalogue, const QString& category,
                      const QString& name, const QString& path, const QString& description,
                      bool isUser, bool recent, int32_t filterMode) {
  auto entry = std::make_shared<SettingEntry>();
  entry->path = path;
  entry->description = description;
  entry->user = isUser && !recent;
  entry->filterMode = filterMode;
  entry->recent = recent;
  entry->category = category;
  entry->name = name;
  const QString key = MakeSettingKey(path, isUser, recent);
  catalogue.insert(key, entry);
  return key;
}
