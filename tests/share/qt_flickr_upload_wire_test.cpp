// One upload through the client to a local fake server: the body arrives
// whole, as the header's boundary frames it, with the progress reaching 100
// and the upload reply read into the photo id. The signature was worked out
// once, outside this code, from the dummy key and secret.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "net/fake_http_server.h"
#include "share/qt_flickr.h"
#include "wait/bounded_wait.h"

namespace {

// Qt's networking needs an application object, and there may be only one, so it is created on the
// first call and then reused. It is never deleted, and argc and argv are static because
// QCoreApplication keeps referring to them for as long as it exists.
QCoreApplication& WireTestApp() {
  static int argc = 1;
  static char name[] = "share_upload_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* application = new QCoreApplication(argc, argv);
  return *application;
}

TEST(UploadOnTheWireTest, TheBodyArrivesWholeAndTheReplyGivesThePhotoId) {
  WireTestApp();
  FakeHttpServer server;
  server.SetReply(FakeHttpReply::Status(200, "<rsp stat=\"ok\">\n<photoid>1234</photoid>\n</rsp>\n"));
  ASSERT_TRUE(server.Start());

  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("render/3")));
  const QString path = folder.filePath(QStringLiteral("render/3/Harbour at dusk.jpg"));
  // Three mebibytes and a few bytes: several progress reports on the way.
  QByteArray photoBytes((3 << 20) + 5, '\0');
  // Adding i / 4096 shifts the pattern by one in each block of 4096 bytes: byte 0 is 0, byte 4096
  // is 1. Neighbouring blocks therefore differ, and a swapped pair would be noticed.
  for (int i = 0; i < photoBytes.size(); ++i) photoBytes[i] = static_cast<char>((i * 7 + i / 4096) & 0xff);
  {
    // The inner scope closes the file, so all the bytes are on disk before the upload reads them.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(photoBytes), photoBytes.size());
  }

  QtfEndpoints endpoints;
  endpoints.restUrl = server.Url(QStringLiteral("/services/rest/"));
  // This is the base address; the client adds "upload/" to it, as the request target checked below
  // shows.
  endpoints.uploadUrl = server.Url(QStringLiteral("/services/"));
  endpoints.uploadHost = QStringLiteral("up.photos.velquor.example");
  QtFlickr client(QStringLiteral("0123456789abcdef0123456789abcdef"), QStringLiteral("fedcba9876543210"), nullptr,
                  endpoints);
  client.setToken(QStringLiteral("72157-0123456789abcdef"));

  // The handlers are connected before the upload starts, so no early signal is missed.
  QList<int> percents;
  QObject::connect(&client, &QtFlickr::uploadProgress, [&](int percent) { percents << percent; });
  // A list rather than a flag, so that a request reported as finished twice is caught by the size
  // check.
  QList<QPair<int, QtfError>> finished;
  QtfResponse response;
  QObject::connect(&client, &QtFlickr::requestFinished, [&](int id, QtfResponse r, QtfError e, void*) {
    finished.append({id, e});
    response = r;
  });

  QtfPhotoFile photo;
  photo.path = path;
  photo.args.insert(QStringLiteral("title"), QStringLiteral("Harbour at dusk"));
  photo.args.insert(QStringLiteral("tags"), QStringLiteral("\"Daubery\" \"two words\"\r\nnext"));
  photo.args.insert(QStringLiteral("is_public"), QStringLiteral("0"));
  const int id = client.upload(photo, QtfSelection{{QStringLiteral("photoid"), QString()}}, nullptr);
  // The reply arrives through signals, so the test has to wait for it. Stopping here on a timeout
  // keeps finished[0] from being read while the list is empty.
  ASSERT_TRUE(WaitUntil([&] { return !finished.isEmpty(); }, 20000));

  ASSERT_EQ(finished.size(), 1);
  EXPECT_EQ(finished[0].first, id);
  EXPECT_EQ(finished[0].second.code, 0) << finished[0].second.message.toStdString();
  ASSERT_EQ(response.count(QStringLiteral("photoid")), 1);
  EXPECT_EQ(response.value(QStringLiteral("photoid")).value, QStringLiteral("1234"));

  // Exactly one request may reach the server, so a repeated upload or an extra call would fail
  // here.
  ASSERT_EQ(server.Requests().size(), 1);
  const FakeHttpRequest& request = server.Requests()[0];
  EXPECT_EQ(request.target, QByteArray("/services/upload/"));
  const QByteArray type = request.Header("content-type");
  ASSERT_TRUE(type.startsWith("multipart/form-data; boundary="));
  // The prefix "multipart/form-data; boundary=" is 30 characters long. The boundary is chosen by
  // the client, so it is taken from the header and used to check the framing of the body.
  const QByteArray boundary = type.mid(30);
  const QByteArray dash = "--" + boundary + "\r\n";
  EXPECT_TRUE(request.body.startsWith(dash + "Content-Disposition: form-data; name=\"api_key\"\r\n\r\n"));
  EXPECT_TRUE(request.body.contains(dash + "Content-Disposition: form-data; name=\"tags\"\r\n\r\n"
                                           "\"Daubery\" \"two words\"\r\nnext\r\n"));
  // The signature can be a constant although the boundary is not known beforehand, because it
  // covers the parameters and not the framing.
  EXPECT_TRUE(request.body.contains(dash + "Content-Disposition: form-data; name=\"api_sig\"\r\n\r\n"
                                           "7bdd159800964887dff140cdc2f670a0\r\n"));
  // Comparing the end of the body covers the whole photo and shows that nothing follows the
  // closing line.
  EXPECT_TRUE(request.body.endsWith(dash + "Content-Disposition: form-data; name=\"photo\"; "
                                           "filename=\"Harbour at dusk.jpg\"\r\nContent-Type: image/jpeg\r\n\r\n" +
                                    photoBytes + "\r\n--" + boundary + "--\r\n\r\n"));
  EXPECT_FALSE(request.body.contains(folder.path().toUtf8()));

  // The network layer (Qt 5.15) closes an upload with a report of 0 of 0
  // bytes, which reads -1 (size unknown); the ones before it climb to 100.
  if (!percents.isEmpty() && percents.last() == -1) percents.removeLast();
  ASSERT_FALSE(percents.isEmpty());
  EXPECT_EQ(percents.last(), 100);
  // Rounding can give the same percentage for two reports in a row, so equal neighbours are
  // allowed, but a step back is not. A -1 anywhere before the removed last report would fail the
  // lower bound.
  for (int i = 0; i < percents.size(); ++i) {
    EXPECT_GE(percents[i], 0);
    EXPECT_LE(percents[i], 100);
    if (i > 0) {
      EXPECT_GE(percents[i], percents[i - 1]);
    }
  }
}

}  // namespace
