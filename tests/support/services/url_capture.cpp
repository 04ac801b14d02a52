/*
 * Registers the capture slot, by name, as the QDesktopServices handler of each scheme; the
 * destructor unregisters the same list, kept in schemes_.
 */
#include "services/url_capture.h"

#include <QDesktopServices>

UrlCapture::UrlCapture(const QStringList& schemes) : schemes_(schemes) {
  for (const QString& scheme : schemes_) QDesktopServices::setUrlHandler(scheme, this, "capture");
}

UrlCapture::~UrlCapture() {
  for (const QString& scheme : schemes_) QDesktopServices::unsetUrlHandler(scheme);
}

QStringList UrlCapture::DefaultSchemes() {
  return {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file"),
          QStringLiteral("mailto")};
}
