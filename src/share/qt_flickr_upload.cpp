// The photo upload's multipart body and its progress, kept apart from the
// network so the body can be checked byte for byte and timed on its own.
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <climits>
#include <cmath>

#include "share/qt_flickr_private.h"

namespace {

constexpr int kBoundaryLength = 15;
constexpr qint64 kReadChunk = qint64(1) << 20;
// Far above any rendered photo, and below what a QByteArray can hold.
constexpr qint64 kMaxBodyBytes = qint64(1) << 30;

// A name or file name goes inside a quoted header value: a quote or a line
// break in it would end the header early, so they travel percent-escaped.
QByteArray QuotedHeaderValue(const QString& text) {
  QByteArray bytes = text.toUtf8();
  bytes.replace('%', "%25");
  bytes.replace('"', "%22");
  bytes.replace('\r', "%0D");
  bytes.replace('\n', "%0A");
  return bytes;
}

}  // namespace

QByteArray DrawBoundary(QRandomGenerator& random) {
  QByteArray boundary;
  boundary.reserve(kBoundaryLength);
  for (int i = 0; i < kBoundaryLength; ++i) {
    if (random.generate() % 2 == 1) {
      boundary += static_cast<char>('1' + random.generate() % 9);
    } else {
      boundary += static_cast<char>('b' + random.generate() % 23);
    }
  }
  return boundary;
}

QtfParameters UploadParameters(const QtfPhotoFile& photo, const QString& apiKey, const QString& token) {
  QtfParameters params = photo.args;
  params.insert(QStringLiteral("api_key"), apiKey);
  if (!token.isEmpty()) params.insert(QStringLiteral("auth_token"), token);
  if (!photo.photoId.isEmpty()) params.insert(QStringLiteral("photo_id"), photo.photoId);
  return params;
}

QByteArray PhotoContentType(const QString& photoPath) {
  const QString suffix = QFileInfo(photoPath).suffix().toLower();
  if (suffix == QLatin1String("tif") || suffix == QLatin1String("tiff")) return QByteArrayLiteral("image/tiff");
  return QByteArrayLiteral("image/jpeg");
}

QByteArray QtFlickrPrivate::formPart(const QString& name, const QString& value, const QByteArray& boundary,
                                     const QString& fileName) {
  QByteArray part = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + QuotedHeaderValue(name);
  if (fileName.isEmpty()) {
    part += "\"\r\n\r\n" + value.toUtf8() + "\r\n";
  } else {
    part += "\"; filename=\"" + QuotedHeaderValue(fileName) + "\"\r\nContent-Type: " + PhotoContentType(fileName) +
            "\r\n\r\n";
  }
  return part;
}

QByteArray BuildUploadBody(const QtfParameters& params, const QString& apiSecret, const QString& photoPath,
                           const QByteArray& boundary) {
  QByteArray head;
  for (auto it = params.cbegin(); it != params.cend(); ++it) {
    head += QtFlickrPrivate::formPart(it.key(), it.value(), boundary);
  }
  head += QtFlickrPrivate::formPart(QStringLiteral("api_sig"), ApiSignature(apiSecret, params), boundary);
  // Only the base name leaves the machine; the folders are the user's own business.
  head += QtFlickrPrivate::formPart(QStringLiteral("photo"), QString(), boundary, QFileInfo(photoPath).fileName());
  const QByteArray closing = "\r\n--" + boundary + "--\r\n\r\n";

  // An unreadable photo still goes out, as a part without bytes; the service answers it.
  QFile file(photoPath);
  const bool open = file.open(QIODevice::ReadOnly);
  const qint64 expected = open ? qBound<qint64>(0, file.size(), kMaxBodyBytes) : 0;

  QByteArray body;
  body.reserve(static_cast<int>(head.size() + expected + closing.size()));
  body += head;
  if (open) {
    qint64 read = 0;
    do {
      const int before = body.size();
      if (before + kReadChunk > kMaxBodyBytes) break;
      body.resize(before + static_cast<int>(kReadChunk));
      read = file.read(body.data() + before, kReadChunk);
      body.resize(before + static_cast<int>(qMax<qint64>(read, 0)));
    } while (read > 0);
  }
  body += closing;
  return body;
}

int ProgressPercent(qint64 bytesSent, qint64 bytesTotal) {
  if (bytesTotal <= 0 || bytesSent < 0) return -1;
  return static_cast<int>(std::floor(100.0 * static_cast<double>(bytesSent) / static_cast<double>(bytesTotal) + 0.5));
}
