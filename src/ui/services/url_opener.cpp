/*
 * Passes the URL to the desktop and returns its answer.
 */
#include "ui/services/url_opener.h"

#include <QDesktopServices>

bool OpenUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }
