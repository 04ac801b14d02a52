#include "reports/analytics.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "params/settings_keys.h"

namespace {

class AnalyticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QStandardPaths::setTestModeEnabled(true);
    // A settings folder of this process alone: ctest runs the tests side by
    // side, and one's clear() would race another's values in a shared file.
    static QTemporaryDir settingsFolder;
    ASSERT_TRUE(settingsFolder.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder.path());
    QCoreApplication::setOrganizationName(QStringLiteral("VelquorTest"));
    QCoreApplication::setApplicationName(QStringLiteral("analytics_tests"));
    QSettings().clear();
    Analytics::Instance().Reset();
  }
  void TearDown() override { QSettings().clear(); }
};

TEST_F(AnalyticsTest, EntriesAreQuotedAndKeptInOrder) {
  Analytics& analytics = Analytics::Instance();
  analytics.AddEntry("Session", "Version", "4.0.0");
  analytics.AddEntry("Session", "ExitPath", "OK");
  analytics.AddEntry("Session", "Version", "again");
  EXPECT_EQ(analytics.Values("Session", "Version"), QStringList({"\"4.0.0\"", "\"again\""}));
  EXPECT_EQ(analytics.PendingEntries().size(), 3);
}

TEST_F(AnalyticsTest, ReportingStaysOffWithoutConsent) {
  struct Case {
    const char* name;
    int consent;  // -1 absent, 0 false, 1 true
    bool on;
  };
  for (const Case& c : {Case{"never asked", -1, false}, Case{"declined", 0, false},
                        Case{"agreed", 1, true}}) {
    SCOPED_TRACE(c.name);
    Analytics::Instance().Reset();
    QSettings settings;
    settings.clear();
    if (c.consent >= 0)
      WriteSetting(settings, SharedSettings::kAnalyticsEnabled, bool(c.consent));
    settings.sync();
    Analytics::Instance().StartReporting();
    EXPECT_EQ(Analytics::Instance().IsReportingOn(), c.on);
  }
}

TEST_F(AnalyticsTest, SessionReportClearsPendingAndKeepsTheLog) {
  Analytics& analytics = Analytics::Instance();
  analytics.AddEntry("UIUsage", "UnDo", "3");
  analytics.WriteSessionReport();
  // Reporting off: nothing becomes a report, the pending list is cleared.
  EXPECT_TRUE(analytics.PendingEntries().isEmpty());
  EXPECT_TRUE(analytics.SessionReports().isEmpty());
  EXPECT_EQ(analytics.Log().size(), 1);

  {
    QSettings settings;
    WriteSetting(settings, SharedSettings::kAnalyticsEnabled, true);
  }
  analytics.StartReporting();
  analytics.AddEntry("Session", "ExitPath", "OK");
  analytics.FlushAtQuit();
  EXPECT_TRUE(analytics.IsQuitting());
  ASSERT_EQ(analytics.SessionReports().size(), 1);
  EXPECT_EQ(analytics.SessionReports()[0].size(), 1);
  EXPECT_EQ(analytics.SessionReportCalls(), 2);
}

}  // namespace
