#include "reports/analytics.h"

#include <QSettings>
#include <QStringList>

#include "params/settings_keys.h"

Analytics& Analytics::Instance() {
  static Analytics* instance = new Analytics;
  return *instance;
}

void Analytics::StartReporting() {
  QSettings settings;
  if (ContainsSetting(settings, SharedSettings::kAnalyticsEnabled) &&
      ReadBoolSetting(settings, SharedSettings::kAnalyticsEnabled))
    reportingOn_ = true;
}

void Analytics::AddEntry(const QString& kind, const QString& field, const QString& value) {
  const AnalyticsEntry entry{kind, field, QLatin1Char('"') + value + QLatin1Char('"')};
  pending_.append(entry);
  log_.append(entry);
}

void Analytics::WriteSessionReport() {
  ++sessionReportCalls_;
  if (reportingOn_ && !pending_.isEmpty()) reports_.append(pending_);
  pending_.clear();
}

void Analytics::FlushAtQuit() {
  quitting_ = true;
  WriteSessionReport();
}

QStringList Analytics::Values(const QString& kind, const QString& field) const {
  QStringList values;
  for (const AnalyticsEntry& entry : log_)
    if (entry.kind == kind && entry.field == field) values.append(entry.value);
  return values;
}

void Analytics::Reset() {
  reportingOn_ = false;
  quitting_ = false;
  pending_.clear();
  reports_.clear();
  log_.clear();
  sessionReportCalls_ = 0;
}
