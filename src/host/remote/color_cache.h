// The colours the host converted, kept for the whole process: one map from
// a key text to the answer's text, shared by every remote adapter, so that
// a colour already converted between two models is never asked again.
//
// Key: the source model code, the colour text and the target model code
// written one after the other ("010,20,30,02"). Colour text: the four
// components as signed decimals joined by commas ("10,20,30,0").
// Past kMaxEntries the map is emptied before the next answer is stored.
#pragma once

#include <QHash>
#include <QMutex>
#include <QString>
#include <functional>

#include "host/host_adapter.h"

QString ColorToText(const HostColor& color);
// Takes the first four comma-separated parts (a part that is no number
// gives 0); with fewer than four parts the colour is left as it is.
void TextToColor(const QString& text, HostColor& color);
QString ColorCacheKey(int fromModel, const HostColor& color, int toModel);

class ColorCache {
 public:
  static constexpr int kMaxEntries = 1000;

  // The one cache of the process.
  static ColorCache& Shared();

  // result = color in toModel: copied for equal models (the cache is not
  // touched), from the cache, or from askHost, whose answer is stored. The
  // cache's lock is held throughout, so a second caller waits for the
  // first one's answer. What askHost throws passes on; the cache is then
  // unchanged.
  void Convert(int fromModel, const HostColor& color, int toModel, HostColor& result,
               const std::function<HostColor()>& askHost);

  int Size() const;
  void Clear();

 private:
  mutable QMutex lock;
  QHash<QString, QString> entries;
};
