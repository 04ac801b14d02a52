/*
 * Answers repeated colour conversions from stored text. Convert builds a key from both models and
 * the components and looks it up under the lock; on a miss it calls askHost and stores the answer
 * for the next caller.
 */
#include "host/remote/color_cache.h"

#include <QMutexLocker>
#include <QStringList>
#include <algorithm>

QString ColorToText(const HostColor& color) {
  const int16_t* c = color.components;
  return QString("%1,%2,%3,%4").arg(c[0]).arg(c[1]).arg(c[2]).arg(c[3]);
}

void TextToColor(const QString& text, HostColor& color) {
  const QStringList parts = text.split(',');
  if (parts.size() < 4) return;
  for (int i = 0; i < 4; ++i) color.components[i] = int16_t(parts[i].toInt(nullptr, 10));
}

QString ColorCacheKey(int fromModel, const HostColor& color, int toModel) {
  return QString("%1%2%3").arg(fromModel).arg(ColorToText(color)).arg(toModel);
}

ColorCache& ColorCache::Shared() {
  static ColorCache cache;
  return cache;
}

void ColorCache::Convert(int fromModel, const HostColor& color, int toModel, HostColor& result,
                         const std::function<HostColor()>& askHost) {
  if (fromModel == toModel) {
    std::copy(color.components, color.components + 4, result.components);
    return;
  }
  const QString key = ColorCacheKey(fromModel, color, toModel);
  QMutexLocker hold(&lock);
  const auto found = entries.constFind(key);
  if (found != entries.constEnd()) {
    TextToColor(found.value(), result);
    return;
  }
  // askHost must not use this cache itself: the lock is held and is not recursive, so the call
  // would wait for ever.
  const HostColor answer = askHost();
  result = answer;
  // Tested before the insert, so the map can reach 1001 entries; the next new colour then empties
  // it.
  if (entries.size() > kMaxEntries) entries.clear();
  entries.insert(key, ColorToText(answer));
}

int ColorCache::Size() const {
  QMutexLocker hold(&lock);
  return entries.size();
}

void ColorCache::Clear() {
  QMutexLocker hold(&lock);
  entries.clear();
}
