// Analytics: the process-wide collector of usage-report entries.
//
// Windows and the application object add entries of (kind, field, value);
// the engine groups them into session reports. This build keeps everything
// in memory: no report file is written and nothing is sent, whatever the
// reporting state. Reporting starts off and is switched on only by
// StartReporting with the user's consent ("AnalyticsEnabled" true in
// "FilterDialog"); entries are collected either way.
//
// GUI thread, except Instance, which is safe from any thread.
#pragma once

#include <QList>
#include <QString>

struct AnalyticsEntry {
  QString kind;
  QString field;
  QString value;  // in double quotes, as added

  bool operator==(const AnalyticsEntry& other) const {
    return kind == other.kind && field == other.field && value == other.value;
  }
};

class Analytics {
 public:
  // Created on first use.
  static Analytics& Instance();

  // Switches reporting on when the user agreed to it; otherwise nothing.
  void StartReporting();
  bool IsReportingOn() const { return reportingOn_; }

  // Appends the value, put in double quotes, under (kind, field).
  void AddEntry(const QString& kind, const QString& field, const QString& value);
  // Closes the collected entries into one session report (when reporting is
  // on and there are entries), then clears them in every case.
  void WriteSessionReport();
  // Marks the engine as quitting and writes the last session report.
  void FlushAtQuit();

  // What has been collected and not yet closed into a report.
  const QList<AnalyticsEntry>& PendingEntries() const { return pending_; }
  // The session reports closed so far, oldest first.
  const QList<QList<AnalyticsEntry>>& SessionReports() const { return reports_; }
  // Every entry added since the start (or Reset), whatever became of it.
  const QList<AnalyticsEntry>& Log() const { return log_; }
  // The quoted values of Log under (kind, field), in order.
  QStringList Values(const QString& kind, const QString& field) const;
  // Calls of WriteSessionReport, FlushAtQuit's included.
  int SessionReportCalls() const { return sessionReportCalls_; }
  bool IsQuitting() const { return quitting_; }

  // Back to the state of a fresh instance (tests run many sessions).
  void Reset();

 private:
  Analytics() = default;

  bool reportingOn_ = false;
  bool quitting_ = false;
  QList<AnalyticsEntry> pending_;
  QList<QList<AnalyticsEntry>> reports_;
  QList<AnalyticsEntry> log_;
  int sessionReportCalls_ = 0;
};
