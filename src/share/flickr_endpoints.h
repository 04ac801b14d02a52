// The photo service's addresses and whether sharing is set up here at all.
// Read from the top-level settings, whose defaults are placeholders; an
// installation supplies the real values in its system settings file.
#pragma once

#include <QString>
#include <QUrl>

class QSettings;

struct QtfEndpoints {
  QUrl authUrl;        // authorisation page, ends "services/auth/"
  QUrl restUrl;        // REST endpoint, ends "services/rest/"
  QUrl uploadUrl;      // upload base, "upload/" or "replace/" is added
  QString uploadHost;  // sent as the uploads' Host header
  QUrl webUrl;         // the service's web site, for the dialog's links
};

// Each address passes the program's endpoint rule (https, or http on a
// loopback address) or is left empty.
QtfEndpoints ReadFlickrEndpoints(const QSettings& settings);
QtfEndpoints ReadFlickrEndpoints();

// Key, secret and REST address are all there: only then may anything be sent.
bool SharingConfigured(const QSettings& settings);
bool SharingConfigured();
