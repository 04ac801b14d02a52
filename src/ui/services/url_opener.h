// The URL opener: help pages, web links and folders open through here, in
// the desktop's own program. Tests capture the calls with
// QDesktopServices::setUrlHandler, so nothing is launched.
#pragma once

#include <QUrl>

// QDesktopServices::openUrl; false when the desktop could not open it.
bool OpenUrl(const QUrl& url);
