/*
 * Drives Analytics against a local fake HTTP server and checks which report files go out, when,
 * and what stays on disk. Plant writes files whose body repeats the number in their name, Started
 * takes a fresh Analytics through StartReporting, and FileOf leads from a received body back to
 * its file. Reporting opens with a GET as a probe; once that succeeds the files follow as POSTs,
 * which HoldPosts leaves open so that a test decides when each one ends. Consent, server address
 * and planted files have to be in place before Started runs.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <QSettings>

#include "net/fake_http_server.h"
#include "report_test_support.h"
#include "reports/analytics.h"
#include "services/test_clock.h"

namespace {

// A reporter with consent, talking to a fake server.
class UploadTest : public ::testing::Test {
 protected:
  // The server starts before its address goes into the settings, and the settings are complete
  // before a test body can call Started.
  void SetUp() override {
    ASSERT_TRUE(sandbox_.IsValid());
    ASSERT_TRUE(server_.Start());
    QSettings().setValue("ReportServerUrl", server_.Url().toString());
    ReportSandbox::SetConsent(1);
    folder_ = sandbox_.ExpectedReportsFolder();
  }
  // Analytics is one instance for the whole process, so it is reset here; otherwise its uploads
  // and blocked state would run on into the next test.
  void TearDown() override {
    Analytics::Instance().Reset();
    server_.Stop();
  }

  // count files, the last written the newest; answers their paths, newest
  // first.
  QStringList Plant(int count, const QString& prefix = "f") {
    // Modification times are set by hand, one second apart and a day back, because files written
    // in quick succession could share a time and leave "newest first" undecided. Plant(3) gives
    // f00, f01 and f02 and answers f02, f01, f00.
    QDir().mkpath(folder_);
    const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-1);
    QStringList paths;
    for (int i = 0; i < count; ++i) {
      const QString path = folder_ + QStringLiteral("/%1%2.txt").arg(prefix).arg(i, 2, 10, QChar('0'));
      WriteAll(path, QByteArray("report-") + QByteArray::number(i));
      QFile file(path);
      // ReadWrite keeps the content just written, where WriteOnly would truncate it; setFileTime
      // needs an open file.
      file.open(QIODevice::ReadWrite);
      file.setFileTime(base.addSecs(i), QFileDevice::FileModificationTime);
      paths.prepend(path);
    }
    return paths;
  }

  Analytics& Started() {
    Analytics& analytics = ReportSandbox::Fresh();
    analytics.StartReporting();
    return analytics;
  }

  // The body "report-3" loses its first 7 characters, leaving 3, which is padded to "03" and gives
  // f03.txt. This holds for files planted with the default prefix only.
  QString FileOf(const FakeHttpRequest& request) const {
    const QByteArray body = request.body;
    return folder_ + "/f" + QString::number(body.mid(7).toInt()).rightJustified(2, '0') + ".txt";
  }

  int HeldCount() const { return server_.HeldRequests().size(); }

  // The GET is still answered with 200, so the probe succeeds and uploads begin, but each POST
  // stays in flight until the test releases it.
  void HoldPosts() {
    server_.SetReplyRule([](const FakeHttpRequest& request) {
      return request.method == "POST" ? FakeHttpReply::Held() : FakeHttpReply::Status(200);
    });
  }

  ReportSandbox sandbox_;
  FakeHttpServer server_;
  QString folder_;
};

// The first three cases must not open even a connection, so the probe itself depends on consent
// and a client id. The last case runs the same steps with both present, which shows that the
// silence of the others is not due to the set-up.
TEST_F(UploadTest, NothingReachesTheServerWithoutConsentOrClientId) {
  struct Case {
    const char* name;
    int consent;
    bool clientId;
    bool probed;
  };
  const Case cases[] = {
      {"consent absent", -1, true, false},
      {"consent false", 0, true, false},
      {"null client id", 1, false, false},
      {"consent and an id", 1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_.Stop();
    ASSERT_TRUE(server_.Start());
    // Written again for each case, since a restarted server may listen on a different port.
    QSettings().setValue("ReportServerUrl", server_.Url().toString());
    ReportSandbox::SetConsent(c.consent);
    sandbox_.ClientId().SetIdText(c.clientId ? QByteArray(ClientIdSandbox::kDefaultId) : QByteArray());
    Plant(2);
    Analytics& analytics = Started();
    analytics.AddEntry("Session", "ExitPath", "OK");
    analytics.WriteSessionReport();
    if (c.probed) {
      EXPECT_TRUE(WaitUntil([&] { return ReportFileNames(folder_).isEmpty(); }));
      EXPECT_EQ(server_.RequestsOf("GET").size(), 1);
      continue;
    }
    // Timers are run before and after the flush, so that work put off to the event loop gets its
    // chance to connect before the connections are counted.
    RunPostedTimers();
    analytics.FlushAtQuit();
    RunPostedTimers();
    EXPECT_FALSE(analytics.IsSendingOn());
    EXPECT_FALSE(analytics.IsProbeInFlight());
    EXPECT_EQ(server_.ConnectionCount(), 0);
  }
}

// Twelve files against a limit of five show both the order and the refill. The empty file written
// beside them is deleted without being posted, which is why the totals below stay at 12.
TEST_F(UploadTest, PendingFilesArePostedNewestFirstFiveAtATime) {
  const QStringList newestFirst = Plant(12);
  QMap<QString, QByteArray> bytes;
  for (const QString& path : newestFirst) bytes[path] = ReadAll(path);
  const QString empty = folder_ + "/empty.txt";
  WriteAll(empty, QByteArray());
  HoldPosts();

  Analytics& analytics = Started();
  ASSERT_TRUE(WaitUntil([&] { return HeldCount() == 5; }));
  // Passes over the files in flight post none of them again.
  QMetaObject::invokeMethod(&analytics, "sendPendingReports");
  QMetaObject::invokeMethod(&analytics, "sendPendingReports");
  RunPostedTimers();
  EXPECT_EQ(analytics.UploadsInFlight(), 5);
  EXPECT_FALSE(QFileInfo::exists(empty));

  // Compared as a set, because five parallel requests may arrive in any order. With 12 files these
  // are f11 down to f07.
  QSet<QString> firstFive;
  for (const FakeHttpRequest& request : server_.RequestsOf("POST")) firstFive << FileOf(request);
  EXPECT_EQ(firstFive, QSet<QString>(newestFirst.begin(), newestFirst.begin() + 5));

  // Each success deletes its file and lets exactly the next newest go.
  while (!server_.HeldRequests().isEmpty()) {
    // Held requests are known by their index in Requests(), which counts the GET as well, so the
    // index must not be used on RequestsOf("POST").
    const int oldest = server_.HeldRequests().first();
    const QString delivered = FileOf(server_.Requests().at(oldest));
    const int posted = server_.RequestsOf("POST").size();
    ASSERT_TRUE(server_.Release(oldest));
    ASSERT_TRUE(WaitUntil([&] { return !QFileInfo::exists(delivered); }));
    // With 5 posted, the next must be newestFirst[5], which is f06. From 12 on nothing is left to
    // start and the loop just drains what is held.
    if (posted < 12) {
      ASSERT_TRUE(WaitUntil([&] { return server_.RequestsOf("POST").size() == posted + 1; }));
      EXPECT_EQ(FileOf(server_.RequestsOf("POST").last()), newestFirst[posted]);
    }
  }
  const QList<FakeHttpRequest> posts = server_.RequestsOf("POST");
  ASSERT_EQ(posts.size(), 12);
  QSet<QString> seen;
  for (const FakeHttpRequest& request : posts) {
    seen << FileOf(request);
    EXPECT_EQ(request.body, bytes.value(FileOf(request)));
    EXPECT_EQ(request.Header("Content-Type"), "text/plain");
    EXPECT_EQ(request.target, "/api/json");
  }
  EXPECT_EQ(seen.size(), 12);
  EXPECT_LE(server_.MaxOpenRequests(), 5);
  EXPECT_TRUE(QDir(folder_).entryList(QDir::Files).isEmpty());
}

// Both ways a probe can fail must block uploads, keep the files and let the program quit at once.
TEST_F(UploadTest, FailedProbePostsNothingAndQuitDoesNotWait) {
  struct Case {
    const char* name;
    bool listening;
  };
  for (const Case& c : {Case{"the probe gets 500", true}, Case{"nobody listens", false}}) {
    SCOPED_TRACE(c.name);
    server_.SetReply(FakeHttpReply::Status(500));
    if (!c.listening) server_.Stop();
    Plant(3);
    TestClock clock;
    Analytics& analytics = Started();
    ASSERT_TRUE(WaitUntil([&] { return !analytics.IsProbeInFlight(); }));
    RunPostedTimers();
    EXPECT_TRUE(analytics.AreUploadsBlocked());
    EXPECT_TRUE(server_.RequestsOf("POST").isEmpty());

    bool waited = false;
    // This timer can fire during FlushAtQuit only if that call runs an event loop, so it tells
    // whether quitting waited. Advancing the clock by the full limit then ends such a wait instead
    // of hanging the test.
    QTimer::singleShot(0, [&] {
      waited = true;
      clock.Advance(Analytics::kQuitWaitMs);
    });
    analytics.AddEntry("Session", "ExitPath", "OK");
    analytics.FlushAtQuit();
    // Checked before RunPostedTimers, since the zero timer fires as soon as events are processed.
    EXPECT_FALSE(waited);
    RunPostedTimers();
    // The last report is written and waits with the others.
    EXPECT_EQ(ReportFileNames(folder_).size(), 4);
    EXPECT_TRUE(server_.RequestsOf("POST").isEmpty());
    // Emptied for the next case, whose count of 4 is three planted files and one session report.
    for (const QString& name : ReportFileNames(folder_)) QFile::remove(folder_ + "/" + name);
  }
}

// Of eight files f07 to f03 are in flight at first. f05 gets the 500, and no new upload starts
// until f07 succeeds.
TEST_F(UploadTest, AFailedUploadKeepsItsFileAndBlocksUntilASuccess) {
  const QStringList newestFirst = Plant(8);
  HoldPosts();
  Analytics& analytics = Started();
  ASSERT_TRUE(WaitUntil([&] { return HeldCount() == 5; }));
  // Answers the index of the held request that carries this file, or -1 when none does. A request
  // already answered is no longer held.
  auto heldFor = [&](const QString& path) {
    for (int index : server_.HeldRequests())
      if (FileOf(server_.Requests().at(index)) == path) return index;
    return -1;
  };

  ASSERT_TRUE(server_.Release(heldFor(newestFirst[2]), FakeHttpReply::Status(500)));
  // One upload ended and none took its place: the block holds even when a pass is asked for by
  // name, as below.
  ASSERT_TRUE(WaitUntil([&] { return analytics.UploadsInFlight() == 4; }));
  EXPECT_TRUE(analytics.AreUploadsBlocked());
  RunPostedTimers();
  QMetaObject::invokeMethod(&analytics, "sendPendingReports");
  EXPECT_EQ(analytics.UploadsInFlight(), 4);
  EXPECT_TRUE(QFileInfo::exists(newestFirst[2]));

  // A success among those in flight lifts the block; the failed file goes
  // again, newest first with the rest.
  ASSERT_TRUE(server_.Release(heldFor(newestFirst[0])));
  // The failure and the success freed two places, so two more posts follow the first five: f05
  // again and f02, the next newest.
  ASSERT_TRUE(WaitUntil([&] { return server_.RequestsOf("POST").size() == 7; }));
  EXPECT_FALSE(analytics.AreUploadsBlocked());
  EXPECT_NE(heldFor(newestFirst[2]), -1);
  EXPECT_NE(heldFor(newestFirst[5]), -1);

  // Releasing sits inside the condition because each success starts further posts, which are held
  // in turn. In the end 8 files took 9 posts, f05 going twice.
  ASSERT_TRUE(WaitUntil([&] {
    server_.ReleaseAll();
    return ReportFileNames(folder_).isEmpty();
  }));
  EXPECT_EQ(server_.RequestsOf("POST").size(), 9);
}

TEST_F(UploadTest, OnlyA2xxReplyDeletesTheFile) {
  struct Case {
    const char* name;
    FakeHttpReply reply;
    bool kept;
  };
  const Case cases[] = {
      {"302 to another address", FakeHttpReply::Redirect("/elsewhere"), true},
      {"301", FakeHttpReply::Status(301), true},
      {"404", FakeHttpReply::Status(404), true},
      {"500", FakeHttpReply::Status(500), true},
      {"connection dropped", FakeHttpReply::Dropped(), true},
      {"204", FakeHttpReply::Status(204), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rule stays in server_, which outlives this loop, so it captures its own copy of the
    // reply.
    const FakeHttpReply reply = c.reply;
    server_.SetReplyRule([reply](const FakeHttpRequest& request) {
      return request.method == "POST" ? reply : FakeHttpReply::Status(200);
    });
    const int postsBefore = server_.RequestsOf("POST").size();
    const QString path = Plant(1).first();
    Analytics& analytics = Started();
    // Requests add up over the cases, so the wait is for more posts than before this case.
    ASSERT_TRUE(WaitUntil([&] {
      // Qt sends a request once more when the connection drops unanswered.
      return server_.RequestsOf("POST").size() > postsBefore && analytics.UploadsInFlight() == 0;
    }));
    RunPostedTimers();
    EXPECT_EQ(QFileInfo::exists(path), c.kept);
    EXPECT_EQ(analytics.AreUploadsBlocked(), c.kept);
    // A followed redirect would show up here as a request for another target.
    for (const FakeHttpRequest& request : server_.Requests())
      EXPECT_EQ(request.target, "/api/json");
    QFile::remove(path);
  }
}

TEST_F(UploadTest, QuitWaitsFiveSecondsForStalledUploads) {
  Plant(3);
  HoldPosts();
  TestClock clock;
  Analytics& analytics = Started();
  ASSERT_TRUE(WaitUntil([&] { return HeldCount() == 3; }));

  bool flushing = true;
  bool waitingAt4999 = false;
  // The first timer fires inside FlushAtQuit and stops the clock 1 ms short. The second needs
  // another turn of the same loop, so flushing is still true there only if the call has not
  // returned; then the last millisecond passes.
  QTimer::singleShot(0, [&] {
    clock.Advance(Analytics::kQuitWaitMs - 1);
    QTimer::singleShot(0, [&] {
      waitingAt4999 = flushing;
      clock.Advance(1);
    });
  });
  analytics.FlushAtQuit();
  flushing = false;
  EXPECT_TRUE(waitingAt4999);
  EXPECT_EQ(clock.ElapsedMs(), Analytics::kQuitWaitMs);
  EXPECT_EQ(ReportFileNames(folder_).size(), 3);

  // A new start asks the server again.
  analytics.StartReporting();
  EXPECT_TRUE(WaitUntil([&] { return server_.RequestsOf("GET").size() == 2; }));
}

// No TestClock here, so the wait has to end by real time; the bound leaves a second beyond the
// five.
TEST_F(UploadTest, QuitWaitEndsOnTheSystemClock) {
  Plant(1);
  HoldPosts();
  Analytics& analytics = Started();
  ASSERT_TRUE(WaitUntil([&] { return HeldCount() == 1; }));
  QElapsedTimer elapsed;
  elapsed.start();
  analytics.FlushAtQuit();
  EXPECT_LT(elapsed.elapsed(), 6000);
  EXPECT_EQ(ReportFileNames(folder_).size(), 1);
}

TEST_F(UploadTest, QuitReturnsAsSoonAsTheLastUploadArrives) {
  Plant(2);
  HoldPosts();
  TestClock clock;
  Analytics& analytics = Started();
  ASSERT_TRUE(WaitUntil([&] { return HeldCount() == 2; }));
  // The release happens once FlushAtQuit processes events. No line of this test advances the
  // clock, so the replies must be what ends the wait.
  QTimer::singleShot(0, [&] { server_.ReleaseAll(); });
  analytics.FlushAtQuit();
  EXPECT_LT(clock.ElapsedMs(), Analytics::kQuitWaitMs);
  EXPECT_TRUE(ReportFileNames(folder_).isEmpty());
  // Quitting: the successes started no further pass.
  EXPECT_TRUE(analytics.IsQuitting());
}

// One ordinary file goes out among entries that share its suffix but cannot be read as reports.
// Opening a FIFO for reading normally blocks until a writer appears, so a pass that did so would
// hang here.
TEST_F(UploadTest, WhatCannotBeReadIsSkippedAndTheRestGoes) {
  const QString sent = Plant(1).first();
  QDir(folder_).mkpath("x.txt");
  ASSERT_EQ(::mkfifo(QFile::encodeName(folder_ + "/fifo.txt").constData(), 0600), 0);
  QFile::link(folder_ + "/missing", folder_ + "/dangling.txt");
  // Root reads past any permission; the unreadable case needs a user.
  const bool asUser = ::geteuid() != 0;
  const QString unreadable = folder_ + "/unreadable.txt";
  if (asUser) {
    WriteAll(unreadable, "report-99");
    QFile::setPermissions(unreadable, QFileDevice::WriteOwner);
  }
  Analytics& analytics = Started();
  ASSERT_TRUE(WaitUntil([&] { return !QFileInfo::exists(sent); }));
  RunPostedTimers();
  EXPECT_EQ(server_.RequestsOf("POST").size(), 1);
  EXPECT_EQ(analytics.UploadsInFlight(), 0);
  EXPECT_TRUE(QFileInfo(folder_ + "/x.txt").isDir());
  EXPECT_TRUE(QFileInfo::exists(folder_ + "/fifo.txt"));
  if (asUser) {
    EXPECT_TRUE(QFileInfo::exists(unreadable));
  }
}

}  // namespace
