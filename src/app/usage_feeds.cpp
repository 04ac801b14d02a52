/*
 * Turns usage counters, UI states and facts about the run into named entries on the Analytics
 * object passed in. SendSessionSpecs runs SendUIUsage first, so the UI entries, and the report
 * written for them, come before the session entries. The quit routine then calls
 * AddExitPathEntries and flushes last.
 */
#include "app/usage_feeds.h"

#include <QSettings>

#include "app/unsaved_changes.h"
#include "host/host_adapter.h"
#include "params/settings_keys.h"
#include "reports/analytics.h"

namespace {

const QString kSession = QStringLiteral("Session");
const QLatin1String kReportCountLimitReached("ReportCountLimitReached");

}  // namespace

void SendUIUsage(Analytics& analytics) {
  // Held by reference: the erasures below change the map that UsageCounters hands out, not a copy.
  QMap<QString, int>& counters = UsageCounters();
  // Each of these is counted once by every session that merely opened the
  // window; only more than that says something.
  for (const char* name : {"SplitMode-NO_SPLIT", "HandDragSet", "UndoStackSize",
                           "VisualBrowser-NewSize"}) {
    const auto found = counters.find(QLatin1String(name));
    // Only a count of exactly 1 is dropped; a count of 2 stays and is reported as 2, not reduced
    // by one.
    if (found != counters.end() && found.value() == 1) counters.erase(found);
  }
  const auto resized = counters.find(QStringLiteral("WindowResized"));
  // Up to two resizes are dropped; a third keeps the entry, reported as 3.
  if (resized != counters.end() && resized.value() <= 2) counters.erase(resized);

  const QMap<QString, QString>& states = UsageUIState();
  // Tested after the erasures, so a session left with no counters and no states writes no report
  // here.
  if (counters.isEmpty() && states.isEmpty()) return;
  for (auto it = counters.cbegin(); it != counters.cend(); ++it)
    analytics.AddEntry(QStringLiteral("UIUsage"), it.key(), QString::number(it.value()));
  for (auto it = states.cbegin(); it != states.cend(); ++it)
    analytics.AddEntry(QStringLiteral("UIState"), it.key(), it.value());
  analytics.WriteSessionReport();
}

QString LaunchedAsText(int hostKind) {
  switch (hostKind) {
    case IHostAdapter::Standalone:
      return QStringLiteral("Standalone");
    case IHostAdapter::External:
      return QStringLiteral("External");
    case IHostAdapter::Plugin:
      return QStringLiteral("Plugin");
    default:
      return QStringLiteral("Error");
  }
}

void SendSessionSpecs(Analytics& analytics, IHostAdapter* host, const QDateTime& start,
                      const QDateTime& now) {
  QSettings settings;
  settings.beginGroup(SettingsKeys::kFilterDialogGroup);
  SendUIUsage(analytics);

  const int kind = host ? host->GetHostKind() : 0;
  if (host && (kind == IHostAdapter::External || kind == IHostAdapter::Plugin))
    analytics.AddEntry(kSession, QStringLiteral("HostVersion"), host->GetHostNameAndVersion());
  analytics.AddEntry(kSession, QStringLiteral("LaunchedAs"), LaunchedAsText(kind));
  analytics.AddEntry(kSession, QStringLiteral("Version"), GetProductVersion());
  // Dividing by a double keeps the fraction: 90260 ms is reported as "90.3" seconds.
  analytics.AddEntry(kSession, QStringLiteral("SessionLength"),
                     QString::number(start.msecsTo(now) / 1000.0, 'f', 1));

  if (analytics.CanWriteReports()) {
    // Read and removed only when reports can be written; otherwise the stored value stays in the
    // settings for a later session to report.
    const int limitReached = settings.value(kReportCountLimitReached, 0).toInt();
    if (limitReached != 0) {
      analytics.AddEntry(kSession, kReportCountLimitReached, QString::number(limitReached));
      settings.remove(kReportCountLimitReached);
    }
  }

  if (host && kind != IHostAdapter::Standalone && kind != IHostAdapter::External) {
    if (host->IsInSmartLayer())
      analytics.AddEntry(kSession, QStringLiteral("InSmartLayer"), QStringLiteral("YES"));
    if (host->IsPlayingBackAction())
      analytics.AddEntry(kSession, QStringLiteral("playedBackInAction"), QStringLiteral("YES"));
  }
}

void AddExitPathEntries(Analytics& analytics, bool cancelled, bool accepted) {
  const QString field = QStringLiteral("ExitPath");
  if (cancelled) analytics.AddEntry(kSession, field, QStringLiteral("Canceled"));
  if (accepted) analytics.AddEntry(kSession, field, QStringLiteral("OK"));
  // The flags are tested independently: both set gives two entries, neither gives "Exited", so an
  // exit path is always recorded.
  if (!cancelled && !accepted) analytics.AddEntry(kSession, field, QStringLiteral("Exited"));
}
