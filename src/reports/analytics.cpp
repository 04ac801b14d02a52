/*
 * Collected entries become a report file on disk, and files are posted from there in passes, so a
 * report whose upload fails stays for a later pass. Create decides on writing, StartReporting
 * turns on sending, and a probe must succeed before the first pass. Each pass fills replyFiles_,
 * which ties a running reply to its file; replyFinished takes the entry out, deletes the delivered
 * file and schedules the next pass. uploadsBlocked_ carries the last reply's outcome to the next
 * pass and to FlushAtQuit.
 */
#include "reports/analytics.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QTimer>
#include <QUrl>

#include "params/settings_keys.h"
#include "reports/endpoint_rule.h"
#include "reports/report_format.h"
#include "ui/services/clock.h"

namespace {

const QLatin1String kReportCountLimitReached("ReportCountLimitReached");
constexpr int kTransferTimeoutMs = 30000;
// Report files are a few kilobytes; a much larger one is not ours to post.
constexpr qint64 kMaxReportFileBytes = 16 * 1024 * 1024;

QMutex& InstanceMutex() {
  static QMutex mutex;
  return mutex;
}

Analytics*& InstancePointer() {
  static Analytics* instance = nullptr;
  return instance;
}

// The test views outlive the reporter: a test may read them after the
// application object, and the reporter with it, is gone.
struct TestRecord {
  QList<AnalyticsEntry> pending;
  QList<QList<AnalyticsEntry>> reports;
  QList<AnalyticsEntry> log;
  int sessionReportCalls = 0;
};

TestRecord& Record() {
  static TestRecord record;
  return record;
}

// Runs while the application object is destroyed, before its own teardown.
void DestroyInstance() {
  Analytics* instance = nullptr;
  {
    QMutexLocker lock(&InstanceMutex());
    // Emptying the pointer under the lock lets a later Instance call make a new reporter. The
    // delete comes after the lock is released, so the destructor does not run with the mutex held.
    std::swap(instance, InstancePointer());
  }
  delete instance;
}

bool IsSuccess(QNetworkReply* reply) {
  if (reply->error() != QNetworkReply::NoError) return false;
  // A redirect that is not followed carries no network error, so the status is tested too: 204
  // passes, 302 does not.
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  return status >= 200 && status < 300;
}

bool IsLoopback(const QUrl& url) {
  // IsAllowedEndpoint accepts plain http for loopback hosts only, so the two tests together mean
  // loopback. An https address gives false even on this machine.
  return url.scheme() == QLatin1String("http") && IsAllowedEndpoint(url);
}

}  // namespace

Analytics& Analytics::Instance() {
  QMutexLocker lock(&InstanceMutex());
  Analytics*& instance = InstancePointer();
  static bool destroyedWithApplication = false;
  QCoreApplication* application = QCoreApplication::instance();
  if (instance == nullptr) {
    instance = new Analytics;
    // The post routine is used up by one application's teardown. Clearing the flag makes a
    // reporter built afterwards register again with the next application object.
    destroyedWithApplication = false;
    if (application != nullptr && instance->thread() != application->thread())
      instance->moveToThread(application->thread());
    instance->Create();
  }
  // The network manager and replies must go while the application object
  // still exists; an instance made before it is arranged for once it does.
  if (!destroyedWithApplication && application != nullptr) {
    qAddPostRoutine(&DestroyInstance);
    destroyedWithApplication = true;
  }
  return *instance;
}

Analytics::Analytics() = default;

Analytics::~Analytics() { Abandon(); }

void Analytics::Create() {
  clientId_ = ReadClientId(ClientIdFilePath());
  if (clientId_.isNull()) return;

  const QDateTime now = CurrentClock().LocalDateTime();
  startTime_ = now.toUTC();
  product_ = ProductConstants::FullProductName();
  endpoint_ = ReportEndpoint(ReportProductVersion());
  reportsFolder_ = ReportsFolderPath();
  MakeReportsFolder(reportsFolder_);
  nameState_ = uint32_t(now.time().msec());

  QSettings settings;
  // Only a stored false stops here. An absent setting goes on and may allow writing, whereas
  // StartReporting needs a stored true to send.
  if (ContainsSetting(settings, SharedSettings::kAnalyticsEnabled) &&
      !ReadBoolSetting(settings, SharedSettings::kAnalyticsEnabled))
    return;

  const int pending = CountPendingReports(reportsFolder_);
  // 499 waiting files still allow writing, 500 do not. StartReporting overrides the result when
  // the user has agreed to sending.
  writingAllowed_ = pending < kPendingFileLimit;
  if (!writingAllowed_) {
    settings.beginGroup(SettingsKeys::kFilterDialogGroup);
    settings.setValue(kReportCountLimitReached,
                      settings.value(kReportCountLimitReached, 0).toInt() + 1);
  }
}

void Analytics::Abandon() {
  if (network_ == nullptr) return;
  // Deleting the manager also ends running replies; disconnecting first keeps replyFinished from
  // being called for them. Their files stay on disk.
  network_->disconnect(this);
  // The replies are the manager's children and go with it.
  delete network_;
  network_ = nullptr;
  probe_ = nullptr;
  replyFiles_.clear();
}

void Analytics::StartReporting() {
  if (clientId_.isNull()) return;
  const QSettings settings;
  if (!ContainsSetting(settings, SharedSettings::kAnalyticsEnabled) ||
      !ReadBoolSetting(settings, SharedSettings::kAnalyticsEnabled))
    return;
  sendingOn_ = true;
  writingAllowed_ = true;
  if (endpoint_.isEmpty()) return;
  if (network_ == nullptr) {
    network_ = new QNetworkAccessManager(this);
    // A redirect is not an arrival: its 3xx counts as a failure.
    network_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    network_->setTransferTimeout(kTransferTimeoutMs);
    if (IsLoopback(QUrl(endpoint_))) network_->setProxy(QNetworkProxy::NoProxy);
    connect(network_, &QNetworkAccessManager::finished, this, &Analytics::replyFinished);
  }
  SendProbe();
}

// The probe is left out of replyFiles_, so it takes no upload slot and replyFinished finds no file
// to delete for it.
void Analytics::SendProbe() { probe_ = network_->get(QNetworkRequest(QUrl(endpoint_))); }

void Analytics::AddEntry(const QString& kind, const QString& field, const QString& value) {
  const QString json = JsonString(value);
  entries_[kind][field].append(json);
  const AnalyticsEntry entry{kind, field, json};
  Record().pending.append(entry);
  Record().log.append(entry);
}

void Analytics::WriteSessionReport() {
  TestRecord& record = Record();
  ++record.sessionReportCalls;
  if (!writingAllowed_ || entries_.isEmpty()) {
    entries_.clear();
    record.pending.clear();
    return;
  }
  const QString json =
      SessionReportJson(clientId_, startTime_, product_, ReportProductVersion(), entries_);
  ReportNameGenerator names(nameState_);
  const QString written = WriteNewReportFile(reportsFolder_, names, EncodeSessionReport(json));
  // Keeping the generator's state makes the next report go on with the sequence instead of drawing
  // the same names again.
  nameState_ = names.State();
  if (!written.isEmpty()) {
    record.reports.append(record.pending);
    ScheduleUploadPass();
  }
  entries_.clear();
  record.pending.clear();
}

void Analytics::StopReporting() {
  sendingOn_ = false;
  writingAllowed_ = false;
  // An empty QDir path stands for the working directory, whose own text files would be deleted
  // below.
  if (reportsFolder_.isEmpty()) return;
  const QDir folder(reportsFolder_);
  if (!folder.exists()) return;
  for (const QString& name :
       folder.entryList({QStringLiteral("*.txt")}, QDir::Files | QDir::Hidden))
    QFile::remove(folder.filePath(name));
}

void Analytics::ScheduleUploadPass() {
  QTimer::singleShot(0, this, &Analytics::sendPendingReports);
}

int Analytics::UploadsInFlight() const { return replyFiles_.size(); }

void Analytics::sendPendingReports() {
  // An empty folder path would list the working directory.
  if (replyFiles_.size() >= kMaxUploadsInFlight || !sendingOn_ || uploadsBlocked_ ||
      network_ == nullptr || reportsFolder_.isEmpty())
    return;
  const QDir folder(reportsFolder_);
  const QFileInfoList files =
      folder.entryInfoList({QStringLiteral("*.txt")}, QDir::Files | QDir::Hidden, QDir::Time);
  for (const QFileInfo& info : files) {
    if (replyFiles_.size() >= kMaxUploadsInFlight) break;
    const QString path = folder.absolutePath() + QLatin1Char('/') + info.fileName();
    // A file stays on disk until its reply arrives, so without this test a second pass would post
    // it again.
    if (replyFiles_.values().contains(path)) continue;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxReportFileBytes) continue;
    QNetworkRequest request{QUrl(endpoint_)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/plain"));
    const QByteArray bytes = file.readAll();
    file.close();
    if (!bytes.isEmpty()) {
      replyFiles_.insert(network_->post(request, bytes), path);
    } else {
      QFile::remove(path);
      ScheduleUploadPass();
    }
  }
}

void Analytics::replyFinished(QNetworkReply* reply) {
  const QString path = replyFiles_.take(reply);
  if (reply == probe_) probe_ = nullptr;
  if (IsSuccess(reply)) {
    if (!path.isEmpty()) QFile::remove(path);
    // The pass runs later from the event loop, so it sees uploadsBlocked_ already cleared below.
    if (!quitting_) ScheduleUploadPass();
    uploadsBlocked_ = false;
  } else {
    // Passes post nothing more until a reply succeeds, be it an upload still running or a new
    // probe.
    uploadsBlocked_ = true;
  }
  reply->deleteLater();
  if (quitLoop_ != nullptr) quitLoop_->quit();
}

void Analytics::FlushAtQuit() {
  quitting_ = true;
  WriteSessionReport();
  if (!sendingOn_ || uploadsBlocked_) return;
  // Called directly because a scheduled pass would run only inside an event loop, after
  // replyFiles_ had been tested below.
  sendPendingReports();
  if (replyFiles_.isEmpty()) return;

  QEventLoop loop;
  bool timedOut = false;
  const std::unique_ptr<ClockTimer> timer =
      CurrentClock().CreateTimer(&loop, IClock::Repeat::kSingleShot, [&] {
        timedOut = true;
        loop.quit();
      });
  timer->Start(kQuitWaitMs);
  // replyFinished quits this loop after each reply, and the while test enters it again until
  // replyFiles_ is empty or the timer has fired.
  quitLoop_ = &loop;
  while (!timedOut && !replyFiles_.isEmpty()) loop.exec();
  // The loop lives on this stack frame, so a reply that arrives later must not find the pointer.
  quitLoop_ = nullptr;
}

const QList<AnalyticsEntry>& Analytics::PendingEntries() const { return Record().pending; }

const QList<QList<AnalyticsEntry>>& Analytics::SessionReports() const { return Record().reports; }

const QList<AnalyticsEntry>& Analytics::Log() const { return Record().log; }

QStringList Analytics::Values(const QString& kind, const QString& field) const {
  QStringList values;
  for (const AnalyticsEntry& entry : Record().log)
    if (entry.kind == kind && entry.field == field) values.append(entry.value);
  return values;
}

int Analytics::SessionReportCalls() const { return Record().sessionReportCalls; }

void Analytics::Reset() {
  // Old replies are cut off before anything else changes. Create can return early, so the fields
  // are put back before it runs rather than left to it.
  Abandon();
  entries_.clear();
  reportsFolder_.clear();
  sendingOn_ = false;
  writingAllowed_ = false;
  startTime_ = QDateTime();
  clientId_ = QUuid();
  product_.clear();
  endpoint_.clear();
  uploadsBlocked_ = true;
  quitting_ = false;
  nameState_ = 0;
  Record() = TestRecord();
  Create();
}
