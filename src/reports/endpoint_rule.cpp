/*
 * Chooses the report server's address from the settings and lets it through only if
 * IsAllowedEndpoint accepts it; the reporter takes an empty result as having no server.
 */
#include "reports/endpoint_rule.h"

#include <QHostAddress>
#include <QSettings>

namespace {

const QLatin1String kReportServerKey("ReportServerUrl");
const QLatin1String kTestReportServerKey("TestReportServerUrl");
const QLatin1String kReportServerDefault("https://reports.velquor.example/api/json");
const QLatin1String kTestReportServerDefault("https://reports-test.velquor.example/api/json");

bool IsLoopbackHost(const QString& host) {
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  // A host name other than localhost does not parse as a numeric address and leaves this null, so
  // it counts as remote; no name lookup is made.
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

}  // namespace

bool IsAllowedEndpoint(const QUrl& url) {
  if (!url.isValid() || url.isRelative() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("https")) return true;
  return scheme == QLatin1String("http") && IsLoopbackHost(url.host());
}

QString ReportEndpoint(const QString& version) {
  const bool test = version.startsWith(QLatin1String("0.0.0.0"));
  const QSettings settings;
  const QString address =
      test ? settings.value(kTestReportServerKey, kTestReportServerDefault).toString()
           : settings.value(kReportServerKey, kReportServerDefault).toString();
  return IsAllowedEndpoint(QUrl(address)) ? address : QString();
}
