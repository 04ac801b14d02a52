// The fake server as a program, for tests that run the real program: it
// prints "listening <url>" once it listens, then one line per request,
// "request <index> <method> <target> <content type> <body bytes>", and ends
// when its standard input closes or its lifetime passes.
//
//   fake_http_server [--status N] [--get-status N] [--post-status N]
//                    [--hold-posts] [--bodies DIR] [--max-requests N]
//                    [--lifetime-ms N]
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QTextStream>
#include <cstdio>
#include <unistd.h>

#include "net/fake_http_server.h"

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  QCommandLineParser parser;
  const QCommandLineOption status("status", "Status of every reply.", "N", "200");
  const QCommandLineOption getStatus("get-status", "Status of GET replies.", "N");
  const QCommandLineOption postStatus("post-status", "Status of POST replies.", "N");
  const QCommandLineOption holdPosts("hold-posts", "Leave POSTs unanswered.");
  const QCommandLineOption bodies("bodies", "Folder for the request bodies.", "DIR");
  const QCommandLineOption maxRequests("max-requests", "Requests served at most.", "N", "1000");
  const QCommandLineOption lifetime("lifetime-ms", "Ends after this long.", "N", "120000");
  parser.addOptions({status, getStatus, postStatus, holdPosts, bodies, maxRequests, lifetime});
  parser.addHelpOption();
  parser.process(application);

  FakeHttpServer::Limits limits;
  limits.maxRequests = parser.value(maxRequests).toInt();
  limits.lifetimeMs = parser.value(lifetime).toInt();
  FakeHttpServer server(limits);
  const int all = parser.value(status).toInt();
  const int get = parser.isSet(getStatus) ? parser.value(getStatus).toInt() : all;
  const int post = parser.isSet(postStatus) ? parser.value(postStatus).toInt() : all;
  const bool hold = parser.isSet(holdPosts);
  const QString bodyFolder = parser.value(bodies);
  if (!bodyFolder.isEmpty()) QDir().mkpath(bodyFolder);

  QTextStream out(stdout);
  server.SetReplyRule([&](const FakeHttpRequest& request) {
    const bool isPost = request.method == "POST";
    if (isPost && hold) return FakeHttpReply::Held();
    return FakeHttpReply::Status(isPost ? post : request.method == "GET" ? get : all, "OK");
  });
  QObject::connect(&server, &FakeHttpServer::requestReceived, [&](int index) {
    const FakeHttpRequest& request = server.Requests().at(index);
    if (!bodyFolder.isEmpty()) {
      QFile file(QDir(bodyFolder).filePath(QStringLiteral("%1.body").arg(index)));
      if (file.open(QIODevice::WriteOnly)) file.write(request.body);
    }
    const QByteArray type = request.Header("Content-Type");
    out << "request " << index << ' ' << request.method << ' ' << request.target << ' '
        << (type.isEmpty() ? QByteArray("-") : type) << ' ' << request.body.size() << '\n';
    out.flush();
  });
  if (!server.Start()) {
    std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
    return 1;
  }
  // The lifetime's end closes the listener; the program ends with it.
  QObject::connect(&server, &FakeHttpServer::stopped, &application, &QCoreApplication::quit);
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char byte;
    if (::read(STDIN_FILENO, &byte, 1) <= 0) application.quit();
  });
  out << "listening " << server.Url().toString() << '\n';
  out.flush();
  return application.exec();
}
