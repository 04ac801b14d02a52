// The photo service's client: signed REST calls, the authorisation address
// and photo uploads.
//
// Every call returns its request id at once (one counter for get, post and
// upload, starting at 1) and ends in exactly one requestFinished carrying
// that id, copies of the collected reply elements and of the error record,
// and the caller's userData, which the client never reads. No failure is
// reported at the call. Destroying the client drops its unfinished calls
// without a signal. GUI thread only; QtCore and QtNetwork, no widgets.
#pragma once

#include <QMap>
#include <QMetaType>
#include <QMultiMap>
#include <QObject>
#include <QString>
#include <QUrl>

#include "share/flickr_endpoints.h"

// One REST call: the method name and its own arguments.
struct QtfCall {
  QString method;
  QMap<QString, QString> args;
};

// The reply parts a caller wants: tag name to a comma-separated list of
// attribute names of that element (an empty list collects its text only).
using QtfSelection = QMap<QString, QString>;

// A photo to upload; photoId names the photo it replaces, empty for a new one.
struct QtfPhotoFile {
  QString path;
  QString photoId;
  QMap<QString, QString> args;
};

// One collected element: the text right after its start tag, and its
// selected attributes (empty value when the tag lacks one).
struct QtfElement {
  QString value;
  QMap<QString, QString> attributes;
};

// Collected elements by tag name; within one tag the newest comes first.
using QtfResponse = QMultiMap<QString, QtfElement>;

// 0 no error; 1001 network failure (time-out included); 1002 not a readable
// reply (not rsp, malformed, too large); any other code is the service's.
struct QtfError {
  int code = 0;
  QString message;
};

class QtFlickrPrivate;

class QtFlickr : public QObject {
  Q_OBJECT

 public:
  // The time-out of each request and the largest reply body read.
  static constexpr int kDefaultTransferTimeoutMs = 60 * 1000;
  static constexpr qint64 kMaxReplyBytes = 8 * 1024 * 1024;

  QtFlickr(const QString& apiKey, const QString& apiSecret, QObject* parent,
           const QtfEndpoints& endpoints);
  ~QtFlickr() override;

  // An empty token stops sending "auth_token".
  void setToken(const QString& token);
  // The signed authorisation page address for a frob; sends nothing.
  QUrl authorizationUrl(const QString& frob, const QString& perms) const;

  int get(const QtfCall& call, const QtfSelection& selection, void* userData);
  // The same call with the parameters in a form-encoded body.
  int post(const QtfCall& call, const QtfSelection& selection, void* userData);
  int upload(const QtfPhotoFile& photo, const QtfSelection& selection, void* userData);

  // Applies to calls made afterwards; tests shorten it.
  void setTransferTimeout(int milliseconds);

 signals:
  void requestFinished(int reqId, QtfResponse response, QtfError err, void* userData);
  // Percent sent of any upload under way, -1 when its size is unknown.
  void uploadProgress(int percent);

 private:
  QtFlickrPrivate* d;
};

Q_DECLARE_METATYPE(QtfElement)
Q_DECLARE_METATYPE(QtfResponse)
Q_DECLARE_METATYPE(QtfError)
