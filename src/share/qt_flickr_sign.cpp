// Signing and encoding of the client's calls. The signature is the MD5 of
// the secret and the sorted name/value pairs; the service recomputes it over
// the decoded values, so every value is signed in the bytes it is sent in.
#include <QCryptographicHash>
#include <QUrl>

#include "share/qt_flickr_private.h"

QString md5Hex(const QString& text) {
  return QString::fromLatin1(
      QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString SignatureText(const QString& apiSecret, const QtfParameters& params) {
  QString text = apiSecret;
  for (auto it = params.cbegin(); it != params.cend(); ++it) text += it.key() + it.value();
  return text;
}

QString ApiSignature(const QString& apiSecret, const QtfParameters& params) {
  return md5Hex(SignatureText(apiSecret, params));
}

QtfParameters RestParameters(const QtfCall& call, const QString& apiKey, const QString& token) {
  QtfParameters params = call.args;
  params.insert(QStringLiteral("method"), call.method);
  params.insert(QStringLiteral("api_key"), apiKey);
  if (!token.isEmpty()) params.insert(QStringLiteral("auth_token"), token);
  return params;
}

QByteArray EncodeForm(const QList<QPair<QString, QString>>& pairs) {
  QByteArray form;
  for (const auto& pair : pairs) {
    if (!form.isEmpty()) form += '&';
    form += QUrl::toPercentEncoding(pair.first) + '=' + QUrl::toPercentEncoding(pair.second);
  }
  return form;
}

QList<QPair<QString, QString>> SignedPairs(const QString& apiSecret, const QtfParameters& params) {
  QList<QPair<QString, QString>> pairs;
  for (auto it = params.cbegin(); it != params.cend(); ++it) pairs.append({it.key(), it.value()});
  pairs.append({QStringLiteral("api_sig"), ApiSignature(apiSecret, params)});
  return pairs;
}
