#include "share/qt_flickr.h"

#include "share/qt_flickr_private.h"

QtFlickr::QtFlickr(const QString& apiKey, const QString& apiSecret, QObject* parent,
                   const QtfEndpoints& endpoints)
    : QObject(parent), d(new QtFlickrPrivate(this, apiKey, apiSecret, endpoints)) {
  qRegisterMetaType<QtfResponse>("QtfResponse");
  qRegisterMetaType<QtfError>("QtfError");
}

// The private object takes the network manager and every open reply with it,
// so no call still under way can report back.
QtFlickr::~QtFlickr() { delete d; }

void QtFlickr::setToken(const QString& token) { d->token = token; }

QUrl QtFlickr::authorizationUrl(const QString& frob, const QString& perms) const {
  return d->authorizationUrl(frob, perms);
}

int QtFlickr::get(const QtfCall& call, const QtfSelection& selection, void* userData) {
  return d->request(call, selection, userData, true);
}

int QtFlickr::post(const QtfCall& call, const QtfSelection& selection, void* userData) {
  return d->request(call, selection, userData, false);
}

int QtFlickr::upload(const QtfPhotoFile& photo, const QtfSelection& selection, void* userData) {
  return d->upload(photo, selection, userData);
}

void QtFlickr::setTransferTimeout(int milliseconds) { d->transferTimeoutMs = milliseconds; }
