// The client's requests and the handling of their replies.
#include "share/qt_flickr_private.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>

namespace {

const QString kNoErrors = QStringLiteral("No Errors");
constexpr int kNetworkError = 1001;
constexpr int kReplyError = 1002;

void Configure(QNetworkRequest& request, int transferTimeoutMs) {
  request.setTransferTimeout(transferTimeoutMs);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::ManualRedirectPolicy);
}

// The network layer's text names the whole address, and a GET's query holds
// the token and signature: the message may be shown or kept, so the query
// goes.
QString NetworkErrorText(const QNetworkReply& reply, const QString& token) {
  QString text = reply.errorString();
  const QUrl url = reply.url();
  if (url.hasQuery()) {
    const QString bare = url.adjusted(QUrl::RemoveQuery).toString();
    text.replace(url.toString(), bare);
    text.replace(QString::fromLatin1(url.toEncoded()), bare);
    const QString query = url.query(QUrl::FullyDecoded);
    if (text.contains(url.query()) || text.contains(query) ||
        (!token.isEmpty() && text.contains(token)))
      text = QCoreApplication::translate("QObject", "The request to %1 failed.").arg(bare);
  }
  return text;
}

}  // namespace

QtFlickrPrivate::QtFlickrPrivate(QtFlickr* owner, const QString& apiKey,
                                 const QString& apiSecret, const QtfEndpoints& endpoints)
    : apiKey(apiKey),
      apiSecret(apiSecret),
      manager(new QNetworkAccessManager(this)),
      owner(owner),
      endpoints(endpoints),
      random(QRandomGenerator::global()) {
  connect(manager, &QNetworkAccessManager::finished, this, &QtFlickrPrivate::replyFinished);
}

// Replies torn down with the manager must not report back to an owner that
// is itself being destroyed. When a receiver destroys the client from
// within requestFinished, the network code that emitted it still runs on
// the reply afterwards, so the manager and its replies go later.
QtFlickrPrivate::~QtFlickrPrivate() {
  disconnect(manager, nullptr, this, nullptr);
  const QList<QNetworkReply*> open = pending.keys();
  pending.clear();
  for (QNetworkReply* reply : open) {
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();  // an upload stops sending now, not when the manager goes
  }
  if (repliesBeingHandled > 0) {
    manager->setParent(nullptr);
    manager->deleteLater();
  } else {
    delete manager;
  }
  manager = nullptr;
}

QUrl QtFlickrPrivate::authorizationUrl(const QString& frob, const QString& perms) const {
  QtfParameters signedParams;
  signedParams.insert(QStringLiteral("api_key"), apiKey);
  signedParams.insert(QStringLiteral("frob"), frob);
  signedParams.insert(QStringLiteral("perms"), perms);
  const QList<QPair<QString, QString>> pairs = {
      {QStringLiteral("api_key"), apiKey},
      {QStringLiteral("perms"), perms},
      {QStringLiteral("frob"), frob},
      {QStringLiteral("api_sig"), ApiSignature(apiSecret, signedParams)},
  };
  QUrl url = endpoints.authUrl;
  url.setQuery(QString::fromLatin1(EncodeForm(pairs)), QUrl::StrictMode);
  return url;
}

int QtFlickrPrivate::request(const QtfCall& call, const QtfSelection& selection, void* userData,
                             bool useGet) {
  const QByteArray form = EncodeForm(SignedPairs(apiSecret, RestParameters(call, apiKey, token)));
  const int id = ++requestCounter;

  QUrl url = endpoints.restUrl;
  if (useGet) url.setQuery(QString::fromLatin1(form), QUrl::StrictMode);
  QNetworkRequest networkRequest(url);
  Configure(networkRequest, transferTimeoutMs);
  QNetworkReply* reply = nullptr;
  if (useGet) {
    reply = manager->get(networkRequest);
  } else {
    // What the network layer would pick for a form post anyway, said
    // outright so it does not warn.
    networkRequest.setHeader(QNetworkRequest::ContentTypeHeader,
                             QByteArrayLiteral("application/x-www-form-urlencoded"));
    reply = manager->post(networkRequest, form);
  }
  watchReply(reply, selection, userData, id);
  return id;
}

int QtFlickrPrivate::upload(const QtfPhotoFile& photo, const QtfSelection& selection,
                            void* userData) {
  const QByteArray boundary = DrawBoundary(*random);
  const QByteArray body = BuildUploadBody(UploadParameters(photo, apiKey, token), apiSecret,
                                          photo.path, boundary);
  const int id = ++requestCounter;

  const QString path = photo.photoId.isEmpty() ? QStringLiteral("upload/")
                                               : QStringLiteral("replace/");
  QNetworkRequest networkRequest(
      endpoints.uploadUrl.isEmpty() ? QUrl() : QUrl(endpoints.uploadUrl.toString() + path));
  Configure(networkRequest, transferTimeoutMs);
  networkRequest.setRawHeader(QByteArrayLiteral("Content-Type"),
                              QByteArrayLiteral("multipart/form-data; boundary=") + boundary);
  if (!endpoints.uploadHost.isEmpty())
    networkRequest.setRawHeader(QByteArrayLiteral("Host"), endpoints.uploadHost.toUtf8());
  QNetworkReply* reply = manager->post(networkRequest, body);
  connect(reply, &QNetworkReply::uploadProgress, this, &QtFlickrPrivate::uploadProgress);
  watchReply(reply, selection, userData, id);
  return id;
}

void QtFlickrPrivate::watchReply(QNetworkReply* reply, const QtfSelection& selection,
                                 void* userData, int requestId) {
  pending.insert(reply, PendingRequest{userData, selection, requestId});
  // A body over the cap is not read at all: stop it as soon as its size shows.
  connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] { checkReplySize(reply); });
  connect(reply, &QNetworkReply::readyRead, this, [this, reply] { checkReplySize(reply); });
}

void QtFlickrPrivate::checkReplySize(QNetworkReply* reply) {
  if (oversized.contains(reply) || !reply->isRunning()) return;
  const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
  if (announced <= QtFlickr::kMaxReplyBytes && reply->bytesAvailable() <= QtFlickr::kMaxReplyBytes)
    return;
  oversized.insert(reply);
  reply->abort();
}

void QtFlickrPrivate::replyFinished(QNetworkReply* reply) {
  const QByteArray data = reply->isOpen() ? reply->readAll() : QByteArray();
  response.clear();
  error = QtfError{0, kNoErrors};
  const PendingRequest record = pending.value(reply);

  if (oversized.remove(reply)) {
    error = QtfError{kReplyError, QCoreApplication::translate("QObject", "The reply is too large.")};
  } else if (reply->error() == QNetworkReply::OperationCanceledError) {
    // Only the transfer time-out cancels a reply that still reports back.
    error = QtfError{kNetworkError, QCoreApplication::translate(
                                        "QObject", "The photo service did not answer in time.")};
  } else if (reply->error() != QNetworkReply::NoError) {
    error = QtfError{kNetworkError, NetworkErrorText(*reply, token)};
  } else if (const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
             status / 100 != 2) {
    // A redirect is not followed (it could lead off the allowed addresses)
    // and its body is not the service's answer.
    error = QtfError{kNetworkError,
                     QCoreApplication::translate("QObject", "The photo service answered with "
                                                            "HTTP status %1.")
                         .arg(status)};
  } else {
    readResponse(data, QStringLiteral("rsp"), record.selection);
  }

  pending.remove(reply);
  disconnect(reply, nullptr, this, nullptr);
  reply->deleteLater();

  // The receiver gets copies: a reply it lets finish in a nested event loop
  // reuses response and error, and it may destroy the client outright.
  const QtfResponse finishedResponse = response;
  const QtfError finishedError = error;
  const QPointer<QtFlickrPrivate> alive(this);
  ++repliesBeingHandled;
  emit owner->requestFinished(record.requestId, finishedResponse, finishedError, record.userData);
  if (alive) --repliesBeingHandled;
}

void QtFlickrPrivate::uploadProgress(qlonglong bytesSent, qlonglong bytesTotal) {
  emit owner->uploadProgress(ProgressPercent(bytesSent, bytesTotal));
}
