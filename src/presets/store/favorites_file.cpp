#include "presets/store/favorites_file.h"

#include <QFile>
#include <QSaveFile>
#include <QSet>

bool WriteFavoritesFile(const QString& favoritesPath, const QMap<QString, SettingEntryPtr>& catalogue) {
  if (favoritesPath.isEmpty()) return false;
  QByteArray text;
  // The map iterates in key order, which is the file's order.
  for (auto it = catalogue.constBegin(); it != catalogue.constEnd(); ++it)
    if (it.value() && it.value()->favourite) text += it.key().toUtf8() + "\r\n";
  QSaveFile file(favoritesPath);
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (file.write(text) != text.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

FavoritesReading ReadFavoritesFile(const QString& favoritesPath,
                                   const QMap<QString, SettingEntryPtr>& catalogue) {
  FavoritesReading reading;
  QFile file(favoritesPath);
  if (favoritesPath.isEmpty() || !file.open(QIODevice::ReadOnly)) return reading;
  QByteArray text = file.read(kMaxFavoritesBytes + 1);
  bool stale = false;
  if (text.size() > kMaxFavoritesBytes) {
    // The cut may fall inside a line: keep only the whole ones.
    text.truncate(text.lastIndexOf('\n') + 1);
    stale = true;
  }
  QList<QByteArray> lines = text.split('\n');
  // A final line end closes the last line rather than opening an empty one.
  if (text.isEmpty() || text.endsWith('\n')) lines.removeLast();
  QSet<QString> seen;
  for (QByteArray& line : lines) {
    if (line.endsWith('\r')) line.chop(1);
    const QString key = QString::fromUtf8(line);
    const SettingEntryPtr entry = catalogue.value(key);
    if (!entry) {
      stale = true;
      continue;
    }
    entry->favourite = true;
    if (!seen.contains(key)) {
      seen.insert(key);
      reading.marked.append(key);
    }
  }
  if (stale) reading.rewritten = WriteFavoritesFile(favoritesPath, catalogue);
  return reading;
}
