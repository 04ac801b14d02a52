// Analytics: the process-wide usage reporter.
//
// Windows, the application object and the renderer add entries of (kind,
// field, value); WriteSessionReport turns what was collected into one
// report file in ReportsFolder() and forgets it; the upload half posts the
// pending files to the report server and deletes each one it took.
//
// Three things decide what happens in a process: the client id (read from
// ClientIdFilePath(); without one nothing is written or sent), the user's
// consent ("AnalyticsEnabled" in "FilterDialog": absent writes without
// sending, false writes nothing, true writes and sends) and a limit of 500
// pending files, tested when the reporter is made. No failure is ever shown.
//
// A QObject of the GUI thread, whichever thread first calls Instance; it is
// destroyed before the application object is. GUI thread only, except
// Instance, which is safe from any thread.
#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <cstdint>

class QEventLoop;
class QNetworkAccessManager;
class QNetworkReply;

// kind -> field -> values, each value already a JSON string (quotes
// included). Keys sort by UTF-16 code unit, upper case first.
using AnalyticsEntries = QMap<QString, QMap<QString, QStringList>>;

// One added entry, for the test views below.
struct AnalyticsEntry {
  QString kind;
  QString field;
  QString value;  // the JSON string, quotes included

  bool operator==(const AnalyticsEntry& other) const {
    return kind == other.kind && field == other.field && value == other.value;
  }
};

class Analytics : public QObject {
  Q_OBJECT

 public:
  // Pending report files the reporter accepts at creation.
  static constexpr int kPendingFileLimit = 500;
  // The longest FlushAtQuit waits for uploads in flight.
  static constexpr int kQuitWaitMs = 5000;
  // Uploads in flight at most.
  static constexpr int kMaxUploadsInFlight = 5;

  // Made on first use; never null.
  static Analytics& Instance();
  ~Analytics() override;

  // Starts sending when the user agreed ("AnalyticsEnabled" true) and there
  // is a client id: turns writing on and probes the server; the first
  // upload pass runs when the probe succeeds. Each call re-reads consent.
  void StartReporting();
  // Writes the last report, starts what can be sent and waits at most
  // kQuitWaitMs (clock service) for the uploads in flight.
  void FlushAtQuit();

  // Appends value, written as a JSON string, under (kind, field). Always
  // collects; what is collected while writing is off is dropped by the
  // next WriteSessionReport.
  void AddEntry(const QString& kind, const QString& field, const QString& value);
  // Writes the collected entries as one report file and clears them; with
  // no entries nothing is written and no upload pass is scheduled.
  void WriteSessionReport();
  // Writing and sending off for the rest of the process; every pending
  // "*.txt" file of the reports folder is deleted (nothing else is).
  void StopReporting();

  // The writing switch.
  bool CanWriteReports() const { return writingAllowed_; }
  // The sending switch.
  bool IsSendingOn() const { return sendingOn_; }

  // What was collected since the last report.
  const AnalyticsEntries& Entries() const { return entries_; }
  // Absolute path of the pending report files' folder; empty without a
  // client id.
  QString ReportsFolder() const { return reportsFolder_; }
  // Null when the client-id file is missing or does not parse.
  QUuid ClientId() const { return clientId_; }
  // The report server's address in use; empty without a client id.
  QString Endpoint() const { return endpoint_; }
  // Uploads whose reply has not come yet (the probe not counted).
  int UploadsInFlight() const;
  // The server probe of StartReporting has not been answered yet.
  bool IsProbeInFlight() const { return probe_ != nullptr; }
  // Set by any failed reply, cleared by any successful one.
  bool AreUploadsBlocked() const { return uploadsBlocked_; }

  // Test views. What has been collected and not yet closed into a report,
  // in the order added.
  const QList<AnalyticsEntry>& PendingEntries() const;
  // The entries of each report file written so far, oldest first.
  const QList<QList<AnalyticsEntry>>& SessionReports() const;
  // Every entry added since the start (or Reset), whatever became of it.
  const QList<AnalyticsEntry>& Log() const;
  // The JSON-string values of Log under (kind, field), in order.
  QStringList Values(const QString& kind, const QString& field) const;
  // Calls of WriteSessionReport, FlushAtQuit's included.
  int SessionReportCalls() const;
  bool IsQuitting() const { return quitting_; }

  // Back to a freshly made reporter (tests run many sessions): uploads in
  // flight are abandoned, the network manager dropped, the views cleared,
  // and the client id, consent and pending-file limit read again.
  void Reset();

 protected slots:
  // One upload pass: posts the newest pending files until
  // kMaxUploadsInFlight are in flight.
  void sendPendingReports();
  // Every finished reply, probe and uploads alike.
  void replyFinished(QNetworkReply* reply);

 private:
  Analytics();
  void Create();
  void Abandon();
  void ScheduleUploadPass();
  void SendProbe();

  QNetworkAccessManager* network_ = nullptr;
  AnalyticsEntries entries_;
  QMap<QNetworkReply*, QString> replyFiles_;
  QString reportsFolder_;
  bool sendingOn_ = false;
  bool writingAllowed_ = false;
  QDateTime startTime_;
  QUuid clientId_;
  QString product_;
  QString endpoint_;
  bool uploadsBlocked_ = true;
  bool quitting_ = false;
  uint32_t nameState_ = 0;  // of the report-name generator
  QEventLoop* quitLoop_ = nullptr;
  QNetworkReply* probe_ = nullptr;
};
