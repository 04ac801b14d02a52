/*
 * Holds the process-wide usage maps, each built on first call.
 */
#include "app/base/usage_maps.h"

QMap<QString, int>& UsageCounters() {
  static QMap<QString, int> counters;
  return counters;
}

QMap<QString, QString>& UsageUIState() {
  static QMap<QString, QString> states;
  return states;
}
