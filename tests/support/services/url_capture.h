// Catches what the URL opener opens, through QDesktopServices::setUrlHandler,
// so a test sees the URLs and nothing is launched. The handlers are removed
// when it is destroyed. GUI thread.
#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

class UrlCapture : public QObject {
  Q_OBJECT

 public:
  // http, https, file and mailto unless told otherwise.
  explicit UrlCapture(const QStringList& schemes = DefaultSchemes());
  ~UrlCapture() override;

  static QStringList DefaultSchemes();
  const QList<QUrl>& Urls() const { return urls_; }

 public slots:
  // Called by QDesktopServices::openUrl.
  void capture(const QUrl& url) { urls_.append(url); }

 private:
  QStringList schemes_;
  QList<QUrl> urls_;
};
