// A photo service on 127.0.0.1 for runs of the real program: it answers the
// calls the upload dialog makes as a signed-in user with write access would
// see them, keeps each uploaded photo, prints "listening <url>" once it
// listens, then one line per request ("request <index> <method or upload>
// <body bytes>"), and ends when its standard input closes or its lifetime
// passes.
//
//   fake_photo_service [--photos DIR] [--user NAME] [--group ID]
//                      [--upload-delay-ms N] [--lifetime-ms N]
//
// --photos keeps the photo part of each upload as DIR/<its file name>;
// --upload-delay-ms holds each upload's reply that long, so the dialog can
// be seen while it uploads.
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <cstdio>

#include "net/fake_http_server.h"

namespace {

QByteArray Rsp(const QByteArray& inner) { return "<rsp stat=\"ok\">" + inner + "</rsp>"; }

// The method of a REST call, from its query or its form body.
QString MethodOf(const FakeHttpRequest& request) {
  const QString query = request.method == "GET"
                            ? QUrl::fromEncoded(request.target).query(QUrl::FullyEncoded)
                            : QString::fromUtf8(request.body);
  return QUrlQuery(query).queryItemValue(QStringLiteral("method"), QUrl::FullyDecoded);
}

// The photo part of a multipart body: its file name and its bytes.
bool PhotoPart(const QByteArray& body, QString& name, QByteArray& bytes) {
  const int part = body.indexOf("name=\"photo\"");
  const int at = part < 0 ? -1 : body.indexOf("filename=\"", part);
  if (at < 0) return false;
  const int nameStart = at + 10;
  name = QFileInfo(QString::fromUtf8(body.mid(nameStart, body.indexOf('"', nameStart) - nameStart)))
             .fileName();
  const int start = body.indexOf("\r\n\r\n", at) + 4;
  const int end = body.lastIndexOf("\r\n--");
  if (start < 4 || end < start || name.isEmpty()) return false;
  bytes = body.mid(start, end - start);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  QCommandLineParser parser;
  const QCommandLineOption photos("photos", "Folder for the uploaded photos.", "DIR");
  const QCommandLineOption user("user", "The signed-in user's name.", "NAME", "tester");
  const QCommandLineOption group("group", "The group the user is a member of.", "ID", "12345@N00");
  const QCommandLineOption delay("upload-delay-ms", "Holds each upload's reply.", "N", "0");
  const QCommandLineOption lifetime("lifetime-ms", "Ends after this long.", "N", "300000");
  parser.addOptions({photos, user, group, delay, lifetime});
  parser.addHelpOption();
  parser.process(application);

  FakeHttpServer::Limits limits;
  limits.maxRequests = 200;
  limits.maxRequestBytes = 64 * 1024 * 1024;
  limits.lifetimeMs = parser.value(lifetime).toInt();
  FakeHttpServer server(limits);
  const QString photoFolder = parser.value(photos);
  if (!photoFolder.isEmpty()) QDir().mkpath(photoFolder);
  const QByteArray userName = parser.value(user).toHtmlEscaped().toUtf8();
  const QByteArray groupId = parser.value(group).toHtmlEscaped().toUtf8();
  const int uploadDelayMs = parser.value(delay).toInt();
  int photoId = 7000;

  QTextStream out(stdout);
  server.SetReplyRule([&](const FakeHttpRequest& request) {
    if (request.target.contains("/upload")) {
      QString name;
      QByteArray bytes;
      if (!photoFolder.isEmpty() && PhotoPart(request.body, name, bytes)) {
        QFile file(QDir(photoFolder).filePath(name));
        if (file.open(QIODevice::WriteOnly)) file.write(bytes);
      }
      const QByteArray reply = Rsp("<photoid>" + QByteArray::number(++photoId) + "</photoid>");
      if (uploadDelayMs <= 0) return FakeHttpReply::Status(200, reply);
      const int index = request.index;
      QTimer::singleShot(uploadDelayMs, &server, [&server, index, reply] {
        server.Release(index, FakeHttpReply::Status(200, reply));
      });
      return FakeHttpReply::Held();
    }
    const QString method = MethodOf(request);
    if (method == QLatin1String("flickr.auth.checkToken")) {
      return FakeHttpReply::Status(200, Rsp("<auth><token>t</token><perms>write</perms><user "
                                            "nsid=\"1@N1\" username=\"" +
                                            userName + "\"/></auth>"));
    }
    if (method == QLatin1String("flickr.photosets.getList")) {
      return FakeHttpReply::Status(
          200, Rsp("<photosets><photoset "
                   "id=\"500\"><title>Holiday</title></photoset>"
                   "<photoset "
                   "id=\"501\"><title>Sketches</title></photoset></photosets>"));
    }
    if (method == QLatin1String("flickr.groups.pools.getGroups")) {
      return FakeHttpReply::Status(200, Rsp("<groups><group nsid=\"" + groupId + "\"/></groups>"));
    }
    if (method == QLatin1String("flickr.photosets.create")) {
      return FakeHttpReply::Status(200, Rsp("<photoset id=\"900\" url=\"u\"/>"));
    }
    return FakeHttpReply::Status(200, Rsp(""));
  });
  QObject::connect(&server, &FakeHttpServer::requestReceived, [&](int index) {
    const FakeHttpRequest& request = server.Requests().at(index);
    const QString method =
        request.target.contains("/upload") ? QStringLiteral("upload") : MethodOf(request);
    out << "request " << index << ' ' << (method.isEmpty() ? QStringLiteral("-") : method) << ' '
        << request.body.size() << '\n';
    out.flush();
  });
  if (!server.Start()) {
    std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
    return 1;
  }
  QObject::connect(&server, &FakeHttpServer::stopped, &application, &QCoreApplication::quit);
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char byte;
    if (::read(STDIN_FILENO, &byte, 1) <= 0) application.quit();
  });
  out << "listening " << server.Url(QString()).toString() << '\n';
  out.flush();
  return application.exec();
}
