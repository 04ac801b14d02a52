#include "share/flickr_endpoints.h"

#include <QSettings>

#include "params/settings_keys.h"
#include "reports/endpoint_rule.h"

namespace {

QUrl AllowedUrl(const QSettings& settings, const SharedSetting& setting) {
  const QUrl url(ReadTextSetting(settings, setting), QUrl::StrictMode);
  return url.isValid() && IsAllowedEndpoint(url) ? url : QUrl();
}

// A host name with an optional port and nothing else: the value goes into
// a header as it is.
QString AllowedHost(const QSettings& settings) {
  const QString host = ReadTextSetting(settings, SharedSettings::kFlickrUploadHost).trimmed();
  const QUrl parsed(QStringLiteral("https://") + host + QLatin1Char('/'), QUrl::StrictMode);
  const bool plain = parsed.isValid() && parsed.userInfo().isEmpty() &&
                     parsed.path() == QLatin1String("/") && !parsed.hasQuery() &&
                     !parsed.hasFragment() && !parsed.host().isEmpty();
  return plain ? host : QString();
}

}  // namespace

QtfEndpoints ReadFlickrEndpoints(const QSettings& settings) {
  QtfEndpoints endpoints;
  endpoints.authUrl = AllowedUrl(settings, SharedSettings::kFlickrAuthUrl);
  endpoints.restUrl = AllowedUrl(settings, SharedSettings::kFlickrRestUrl);
  endpoints.uploadUrl = AllowedUrl(settings, SharedSettings::kFlickrUploadUrl);
  endpoints.uploadHost = AllowedHost(settings);
  endpoints.webUrl = AllowedUrl(settings, SharedSettings::kFlickrWebUrl);
  return endpoints;
}

QtfEndpoints ReadFlickrEndpoints() { return ReadFlickrEndpoints(QSettings()); }

bool SharingConfigured(const QSettings& settings) {
  return !ProductConstants::FlickrApiKey(settings).isEmpty() &&
         !ProductConstants::FlickrApiSecret(settings).isEmpty() &&
         !ReadFlickrEndpoints(settings).restUrl.isEmpty();
}

bool SharingConfigured() { return SharingConfigured(QSettings()); }
