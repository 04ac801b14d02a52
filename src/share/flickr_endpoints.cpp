#include "share/flickr_endpoints.h"

#include <QSettings>

#include "params/settings_keys.h"
#include "reports/endpoint_rule.h"

namespace {

QUrl AllowedUrl(const QSettings& settings, const SharedSetting& setting) {
  const QUrl url(ReadTextSetting(settings, setting), QUrl::StrictMode);
  return url.isValid() && IsAllowedEndpoint(url) ? url : QUrl();
}

}  // namespace

QtfEndpoints ReadFlickrEndpoints(const QSettings& settings) {
  QtfEndpoints endpoints;
  endpoints.authUrl = AllowedUrl(settings, SharedSettings::kFlickrAuthUrl);
  endpoints.restUrl = AllowedUrl(settings, SharedSettings::kFlickrRestUrl);
  endpoints.uploadUrl = AllowedUrl(settings, SharedSettings::kFlickrUploadUrl);
  endpoints.uploadHost = ReadTextSetting(settings, SharedSettings::kFlickrUploadHost).trimmed();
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
