/*
 * Tests the small HTTP server that other tests talk to, first as an object in this process and
 * then as a separate program. Requests are sent with Qt's network classes, and waiting goes
 * through WaitUntil, so that events are handled meanwhile.
 */
#include "net/fake_http_server.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

#include "report_test_support.h"

namespace {

struct Result {
  int status = 0;
  QNetworkReply::NetworkError error = QNetworkReply::NoError;
};

// Sends one body and waits for the end of the reply. The status stays 0 if no HTTP answer arrived,
// so a failed connection cannot pass for a real status.
Result Post(QNetworkAccessManager& network, const QUrl& url, const QByteArray& body) {
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::ContentTypeHeader, "text/plain");
  std::unique_ptr<QNetworkReply> reply(network.post(request, body));
  WaitUntil([&] { return reply->isFinished(); });
  return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->error()};
}

TEST(FakeHttpServerTest, CapsTheSizeAndNumberOfRequests) {
  // No sandbox is used here, so the application object that Qt's networking needs is made
  // explicitly.
  ReportTestApp();
  FakeHttpServer::Limits limits;
  limits.maxRequests = 2;
  limits.maxRequestBytes = 4096;
  FakeHttpServer server(limits);
  ASSERT_TRUE(server.Start());
  QNetworkAccessManager network;
  // A proxy set on the machine could otherwise catch requests meant for the local server.
  network.setProxy(QNetworkProxy::NoProxy);

  EXPECT_EQ(Post(network, server.Url(), "small").status, 200);
  // 8192 bytes exceed the limit of 4096, hence 413. A refused request does not use up one of the
  // two allowed, so "second" is still accepted and only "third" gets 503.
  EXPECT_EQ(Post(network, server.Url(), QByteArray(8192, 'x')).status, 413);
  EXPECT_EQ(Post(network, server.Url(), "second").status, 200);
  EXPECT_EQ(Post(network, server.Url(), "third").status, 503);
  ASSERT_EQ(server.Requests().size(), 2);
  EXPECT_EQ(server.Requests()[1].body, "second");
  EXPECT_EQ(server.Requests()[1].Header("content-type"), "text/plain");
  EXPECT_EQ(server.RefusedCount(), 2);
}

TEST(FakeHttpServerTest, HeldRequestsWaitForTheTestAndItStopsItself) {
  ReportTestApp();
  FakeHttpServer::Limits limits;
  limits.lifetimeMs = 300;
  FakeHttpServer server(limits);
  server.SetReply(FakeHttpReply::Held());
  ASSERT_TRUE(server.Start());
  QNetworkAccessManager network;
  network.setProxy(QNetworkProxy::NoProxy);
  std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(server.Url("/probe"))));
  ASSERT_TRUE(WaitUntil([&] { return server.HeldRequests() == QList<int>{0}; }));
  EXPECT_FALSE(reply->isFinished());
  EXPECT_TRUE(server.Release(0, FakeHttpReply::Status(201, "made")));
  ASSERT_TRUE(WaitUntil([&] { return reply->isFinished(); }));
  EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 201);
  EXPECT_EQ(reply->readAll(), "made");
  // Request 0 has been answered, so there is nothing left to release under that number.
  EXPECT_FALSE(server.Release(0));

  bool stopped = false;
  QObject::connect(&server, &FakeHttpServer::stopped, [&] { stopped = true; });
  EXPECT_TRUE(WaitUntil([&] { return stopped; }, 10000));
  EXPECT_FALSE(server.IsListening());
}

TEST(FakeHttpServerTest, TheProgramPrintsEachRequestAndEndsWithItsInput) {
  ReportTestApp();
  QTemporaryDir bodies;
  QProcess server;
  server.start(DAUBERY_FAKE_HTTP_SERVER, {"--post-status", "201", "--bodies", bodies.path()});
  ASSERT_TRUE(server.waitForStarted(10000));
  ASSERT_TRUE(WaitUntil([&] { return server.canReadLine(); }, 10000));
  // The first line printed names the address with its port, so it has to be read before anything
  // can be posted.
  const QString listening = QString::fromUtf8(server.readLine()).trimmed();
  ASSERT_TRUE(listening.startsWith("listening http://127.0.0.1:")) << listening.toStdString();
  const QUrl url(listening.section(' ', 1));

  QNetworkAccessManager network;
  network.setProxy(QNetworkProxy::NoProxy);
  EXPECT_EQ(Post(network, url, "abc").status, 201);
  ASSERT_TRUE(WaitUntil([&] { return server.canReadLine(); }, 10000));
  // The fields are the request's number, method, path, content type and body length. The number
  // also names the file that holds the body.
  EXPECT_EQ(server.readLine(), "request 0 POST /api/json text/plain 3\n");
  EXPECT_EQ(ReadAll(bodies.path() + "/0.body"), "abc");

  // The program runs until its standard input ends; closing it is the normal way to stop it, with
  // exit code 0.
  server.closeWriteChannel();
  EXPECT_TRUE(server.waitForFinished(10000));
  EXPECT_EQ(server.exitCode(), 0);
}

}  // namespace
