/*
 * Checks which addresses reports may be sent to and how the address is chosen. The first test
 * takes the rule alone; the second goes through version and settings, where the same rule can
 * still reject the result.
 */
#include "reports/endpoint_rule.h"

#include <gtest/gtest.h>

#include <QSettings>

#include "report_test_support.h"

namespace {

TEST(EndpointRuleTest, HttpsAnywhereOrPlainHttpOnLoopbackOnly) {
  struct Case {
    const char* url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://reports.velquor.example/api/json", true},
      {"HTTPS://Reports.Velquor.Example/api/json", true},
      {"http://127.0.0.1:8080/api/json", true},
      {"http://127.1.2.3/api/json", true},
      {"http://localhost:99/api/json", true},
      {"http://[::1]:99/api/json", true},
      {"http://reports.velquor.example/api/json", false},
      {"http://127.0.0.1.attacker.example/api/json", false},
      {"http://localhost.attacker.example/", false},
      {"http://10.0.0.1/api/json", false},
      {"ftp://127.0.0.1/api/json", false},
      {"file:///etc/passwd", false},
      {"/api/json", false},
      {"https:///api/json", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsAllowedEndpoint(QUrl(c.url)), c.allowed) << c.url;
}

TEST(EndpointRuleTest, ReportServerFollowsTheVersionAndTheSettings) {
  ReportSandbox sandbox;
  struct Case {
    const char* name;
    const char* version;
    const char* setting;  // key=value, or empty
    const char* endpoint;
  };
  const Case cases[] = {
      {"release", "4.1.2.195 41481", "", "https://reports.velquor.example/api/json"},
      {"test build", "0.0.0.0 1", "", "https://reports-test.velquor.example/api/json"},
      {"almost a test build", "0.0.0.1", "", "https://reports.velquor.example/api/json"},
      {"release, set", "4.1", "ReportServerUrl=http://127.0.0.1:7/api/json",
       "http://127.0.0.1:7/api/json"},
      {"test build ignores the release setting", "0.0.0.0",
       "ReportServerUrl=http://127.0.0.1:7/api/json",
       "https://reports-test.velquor.example/api/json"},
      {"test build, set", "0.0.0.0", "TestReportServerUrl=https://t.example/api/json",
       "https://t.example/api/json"},
      {"refused address", "4.1", "ReportServerUrl=http://reports.velquor.example/api/json", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QSettings settings;
    // All cases share one sandbox, so the setting of the previous case has to go first.
    settings.clear();
    const QString setting = QString::fromUtf8(c.setting);
    if (!setting.isEmpty())
      settings.setValue(setting.section('=', 0, 0), setting.section('=', 1));
    settings.sync();
    EXPECT_EQ(ReportEndpoint(c.version), QString::fromUtf8(c.endpoint));
  }
}

}  // namespace
