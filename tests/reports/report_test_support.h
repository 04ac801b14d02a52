// What the usage-report tests share: one application object, a sandbox of
// settings, data home and client id, and readers of the report files.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStringList>
#include <QTimer>
#include <memory>

#include "net/client_id_sandbox.h"
#include "reports/analytics.h"
#include "services/settings_sandbox.h"
#include "wait/bounded_wait.h"

inline QCoreApplication& ReportTestApp() {
  static int argc = 1;
  static char name[] = "report_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* application = [] {
    QCoreApplication::setOrganizationName(QStringLiteral("Velquor"));
    QCoreApplication::setApplicationName(QStringLiteral("Daubery 4"));
    return new QCoreApplication(argc, argv);
  }();
  return *application;
}

// Settings and data home in a temporary folder, a client id unless told
// otherwise, and the reporter made afresh over them.
class ReportSandbox {
 public:
  explicit ReportSandbox(const QByteArray& idText = ClientIdSandbox::kDefaultId)
      : clientId_(idText) {
    ReportTestApp();
  }
  ~ReportSandbox() { Analytics::Instance().Reset(); }

  bool IsValid() const { return settings_.IsValid() && clientId_.IsValid(); }
  ClientIdSandbox& ClientId() { return clientId_; }
  // Where the reports go whatever the reporter says.
  QString ExpectedReportsFolder() const {
    return settings_.Folder() + QStringLiteral("/data/Velquor/Daubery 4/reports");
  }
  // Consent: -1 absent, 0 false, 1 true.
  static void SetConsent(int consent) {
    QSettings settings;
    if (consent < 0)
      settings.remove(QStringLiteral("FilterDialog/AnalyticsEnabled"));
    else
      settings.setValue(QStringLiteral("FilterDialog/AnalyticsEnabled"), consent == 1);
  }
  static Analytics& Fresh() {
    Analytics::Instance().Reset();
    return Analytics::Instance();
  }

 private:
  SettingsSandbox settings_;
  ClientIdSandbox clientId_;
};

inline QStringList ReportFileNames(const QString& folder) {
  return QDir(folder).entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
}

inline QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool WriteAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Runs the event loop until every zero-delay timer posted so far has run.
inline void RunPostedTimers() {
  bool ran = false;
  QTimer::singleShot(0, [&] { ran = true; });
  WaitUntil([&] { return ran; }, 10000);
}
