// Inside the photo service's client: its state, the signing and encoding
// helpers, the multipart upload body and the reply reader. Only the client
// and its tests include this.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QXmlStreamReader>

#include "share/qt_flickr.h"

class QNetworkAccessManager;
class QNetworkReply;
class QRandomGenerator;

// What the client keeps per unfinished call.
struct PendingRequest {
  void* userData = nullptr;
  QtfSelection selection;
  int requestId = 0;
};

using QtfParameters = QMap<QString, QString>;

// --- Signing and encoding (qt_flickr_sign.cpp) ---------------------------

// MD5 of the UTF-8 bytes, as 32 lower-case hexadecimal digits. UTF-8 is
// what goes on the wire, so the service hashes the same bytes.
QString md5Hex(const QString& text);

// The secret, then each name and its value in the map's (ascending,
// case-sensitive) order, without separators. Holds the secret: never log it.
QString SignatureText(const QString& apiSecret, const QtfParameters& params);
// md5Hex of the signature text: the "api_sig" value.
QString ApiSignature(const QString& apiSecret, const QtfParameters& params);

// A REST call's parameters: the call's arguments, with "method", "api_key"
// and (when the token is not empty) "auth_token" put in over the caller's.
QtfParameters RestParameters(const QtfCall& call, const QString& apiKey, const QString& token);

// name=value pairs in the given order, each name and value fully
// percent-encoded (UTF-8), joined by "&". Used for GET queries and form
// bodies alike.
QByteArray EncodeForm(const QList<QPair<QString, QString>>& pairs);
// The sorted parameters followed by "api_sig" with their signature.
QList<QPair<QString, QString>> SignedPairs(const QString& apiSecret, const QtfParameters& params);

// --- Upload body (qt_flickr_upload.cpp) ----------------------------------

// 15 characters, each "1"-"9" or "b"-"x".
QByteArray DrawBoundary(QRandomGenerator& random);

// An upload's parameters: the photo's arguments, with "api_key",
// "auth_token" (token not empty) and "photo_id" (photoId not empty) put in
// over the caller's.
QtfParameters UploadParameters(const QtfPhotoFile& photo, const QString& apiKey,
                               const QString& token);

// The whole multipart body: a text part per parameter in ascending order,
// "api_sig", the "photo" file part with the file's bytes, the closing line.
// The file part names the base name of photoPath only, with the
// Content-Type its format calls for. A file that cannot be read gives a
// part without bytes.
QByteArray BuildUploadBody(const QtfParameters& params, const QString& apiSecret,
                           const QString& photoPath, const QByteArray& boundary);

// Content-Type of the file part by the file's suffix: "image/tiff" for
// .tif/.tiff, else "image/jpeg".
QByteArray PhotoContentType(const QString& photoPath);

// 100 * sent / total rounded half up; -1 when the total is unknown (-1) or 0.
int ProgressPercent(qint64 bytesSent, qint64 bytesTotal);

// --- The client's private object (qt_flickr_private.cpp) -----------------

class QtFlickrPrivate : public QObject {
  Q_OBJECT

 public:
  QtFlickrPrivate(QtFlickr* owner, const QString& apiKey, const QString& apiSecret,
                  const QtfEndpoints& endpoints);
  ~QtFlickrPrivate() override;

  QUrl authorizationUrl(const QString& frob, const QString& perms) const;
  int request(const QtfCall& call, const QtfSelection& selection, void* userData, bool useGet);
  int upload(const QtfPhotoFile& photo, const QtfSelection& selection, void* userData);

  // One text part, or with a file name the file part's head (qt_flickr_upload.cpp).
  static QByteArray formPart(const QString& name, const QString& value,
                             const QByteArray& boundary, const QString& fileName = QString());

  // Fill response and error from one reply body (qt_flickr_reply.cpp).
  void readResponse(const QByteArray& data, const QString& rootTag,
                    const QtfSelection& selection);
  // The reader stands on a start tag: take it into response if selected.
  void collectElement(const QtfSelection& selection);
  // Read past the current element, nested ones included, without recursion.
  void skipElement();

  QString token;
  QString apiKey;
  QString apiSecret;
  QNetworkAccessManager* manager = nullptr;
  QXmlStreamReader reader;
  QtfResponse response;
  QMap<QNetworkReply*, PendingRequest> pending;
  QtfError error;
  QtFlickr* owner = nullptr;
  int requestCounter = 0;

  QtfEndpoints endpoints;
  int transferTimeoutMs = QtFlickr::kDefaultTransferTimeoutMs;
  // Replies aborted for a body over the size cap.
  QSet<QNetworkReply*> oversized;
  // Draws the upload boundaries; the general generator unless a test sets one.
  QRandomGenerator* random = nullptr;
  // requestFinished emissions under way, nested ones included.
  int repliesBeingHandled = 0;

 public slots:
  void replyFinished(QNetworkReply* reply);
  void uploadProgress(qlonglong bytesSent, qlonglong bytesTotal);

 private:
  void watchReply(QNetworkReply* reply, const QtfSelection& selection, void* userData,
                  int requestId);
  void checkReplySize(QNetworkReply* reply);
};
