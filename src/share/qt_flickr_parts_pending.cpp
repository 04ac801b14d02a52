// Stand-in for the upload body and the reply reader, built only while
// qt_flickr_upload.cpp and qt_flickr_reply.cpp are not in the tree: uploads
// carry an empty body and every reply reads as "No Errors" with nothing
// collected. Remove once both files are present.
#include <QFileInfo>

#include "share/qt_flickr_private.h"

QByteArray DrawBoundary(QRandomGenerator&) { return QByteArrayLiteral("123456789bcdefg"); }

QtfParameters UploadParameters(const QtfPhotoFile& photo, const QString& apiKey,
                               const QString& token) {
  QtfParameters params = photo.args;
  params.insert(QStringLiteral("api_key"), apiKey);
  if (!token.isEmpty()) params.insert(QStringLiteral("auth_token"), token);
  if (!photo.photoId.isEmpty()) params.insert(QStringLiteral("photo_id"), photo.photoId);
  return params;
}

QByteArray BuildUploadBody(const QtfParameters&, const QString&, const QString&,
                           const QByteArray&) {
  return QByteArray();
}

QByteArray PhotoContentType(const QString& photoPath) {
  const QString suffix = QFileInfo(photoPath).suffix().toLower();
  return suffix == QLatin1String("tif") || suffix == QLatin1String("tiff")
             ? QByteArrayLiteral("image/tiff")
             : QByteArrayLiteral("image/jpeg");
}

int ProgressPercent(qint64 bytesSent, qint64 bytesTotal) {
  if (bytesTotal <= 0) return -1;
  return static_cast<int>(100.0 * static_cast<double>(bytesSent) / static_cast<double>(bytesTotal) +
                          0.5);
}

QByteArray QtFlickrPrivate::formPart(const QString&, const QString&, const QByteArray&,
                                     const QString&) {
  return QByteArray();
}

void QtFlickrPrivate::readResponse(const QByteArray&, const QString&, const QtfSelection&) {}
void QtFlickrPrivate::collectElement(const QtfSelection&) {}
void QtFlickrPrivate::skipElement() {}
