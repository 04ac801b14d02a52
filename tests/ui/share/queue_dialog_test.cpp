// The upload dialog from Upload to "All done!", with the real file-list
// render, a pass-through medium, an in-memory host and a local fake server:
// what is rendered, sent, filed and reported, and what is left on disk.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <memory>

#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "host/standalone/notifier.h"
#include "image/image.h"
#include "net/fake_http_server.h"
#include "params/four_char_code.h"
#include "render/test_media.h"
#include "services/scripted_prompts.h"
#include "services/settings_sandbox.h"
#include "services/test_clock.h"
#include "share/memory_secret_store.h"
#include "ui/share/to_flickr_dialog.h"
#include "wait/bounded_wait.h"
#include "widgets/widget_test_app.h"

inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace {

const QString kGroup = QStringLiteral("12345@N00");

class ListNotifier : public UserNotifier {
 public:
  void Warn(const QString&, const QString& text) override { warnings << text; }
  void ShowErrorList(const QString& text) override { lists << text; }
  QStringList warnings;
  QStringList lists;
};

// One call as the server saw it: the method, or "upload", and its fields.
struct SeenCall {
  QString method;
  QMap<QString, QString> fields;
  QByteArray body;
};

QByteArray Rsp(const QByteArray& inner) { return "<rsp stat=\"ok\">" + inner + "</rsp>"; }
QByteArray Fail(int code, const QByteArray& message) {
  return "<rsp stat=\"fail\"><err code=\"" + QByteArray::number(code) + "\" msg=\"" + message +
         "\"/></rsp>";
}

QByteArray Id(int photoId) { return Rsp("<photoid>" + QByteArray::number(photoId) + "</photoid>"); }

// The photo part's bytes of a multipart upload body.
QByteArray PhotoBytes(const QByteArray& body) {
  const int part = body.indexOf("name=\"photo\"");
  if (part < 0) return QByteArray();
  const int start = body.indexOf("\r\n\r\n", part) + 4;
  const int end = body.lastIndexOf("\r\n--");
  return body.mid(start, end - start);
}

// The value of one form field of a multipart upload body.
QString PartValue(const QByteArray& body, const QByteArray& name) {
  const int part = body.indexOf("name=\"" + name + "\"");
  if (part < 0) return QStringLiteral("<absent>");
  const int start = body.indexOf("\r\n\r\n", part) + 4;
  return QString::fromUtf8(body.mid(start, body.indexOf("\r\n--", start) - start));
}

QString PhotoFileName(const QByteArray& body) {
  const int at = body.indexOf("filename=\"");
  if (at < 0) return QString();
  const int start = at + 10;
  return QString::fromUtf8(body.mid(start, body.indexOf('"', start) - start));
}

class UploadQueueTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WidgetTestApp();
    test_media::RegisterTestMedia();
  }

  void SetUp() override {
    ASSERT_TRUE(sources.isValid());
    ASSERT_TRUE(tempParent.isValid());
    general = CreateGeneralFilter(&host, 0);
    ASSERT_NE(general, nullptr);
    SetNotifier(&notifier);
    server.SetReplyRule([this](const FakeHttpRequest& request) { return Answer(request); });
    ASSERT_TRUE(server.Start());
  }

  void TearDown() override {
    dialog.reset();
    SetNotifier(nullptr);
    DestroyGeneralFilter(general);
  }

  FakeHttpReply Answer(const FakeHttpRequest& request) {
    SeenCall call;
    QUrlQuery query;
    if (request.method == "GET") {
      query = QUrlQuery(QUrl::fromEncoded(request.target).query());
    } else if (!request.target.contains("upload")) {
      query = QUrlQuery(QString::fromUtf8(request.body));
    }
    for (const auto& item : query.queryItems(QUrl::FullyDecoded)) {
      call.fields[item.first] = item.second;
    }
    call.method = request.target.contains("upload") ? QStringLiteral("upload")
                                                    : call.fields.value(QStringLiteral("method"));
    call.body = request.body;
    calls.append(call);
    if (scripted.contains(call.method) && !scripted[call.method].isEmpty()) {
      const QByteArray body = scripted[call.method].takeFirst();
      if (body == "hold") return FakeHttpReply::Held();
      return FakeHttpReply::Status(200, body);
    }
    if (call.method == QLatin1String("flickr.auth.checkToken")) {
      return FakeHttpReply::Status(
          200, Rsp("<auth><token>t</token><perms>write</perms>"
                   "<user nsid=\"1@N1\" username=\"tester\"/></auth>"));
    }
    if (call.method == QLatin1String("flickr.photosets.getList")) {
      return FakeHttpReply::Status(
          200,
          Rsp("<photosets><photoset id=\"500\"><title>Holiday</title></photoset></photosets>"));
    }
    if (call.method == QLatin1String("flickr.groups.pools.getGroups")) {
      return FakeHttpReply::Status(200, member ? Rsp("<groups><group nsid=\"" + kGroup.toUtf8() +
                                                     "\"/></groups>")
                                               : Rsp("<groups/>"));
    }
    if (call.method == QLatin1String("upload")) {
      const QByteArray id = QByteArray::number(++photoCounter);
      return FakeHttpReply::Status(200, Rsp("<photoid>" + id + "</photoid>"));
    }
    if (call.method == QLatin1String("flickr.photosets.create")) {
      return FakeHttpReply::Status(200, Rsp("<photoset id=\"900\" url=\"u\"/>"));
    }
    return FakeHttpReply::Status(200, Rsp(""));
  }

  QList<SeenCall> CallsOf(const QString& method) const {
    QList<SeenCall> found;
    for (const SeenCall& call : calls) {
      if (call.method == method) found << call;
    }
    return found;
  }

  // A file image on the host; the pass-through medium renders it.
  int AddFile(const QString& relative, int width, int height, unsigned char shade) {
    const QString path = sources.filePath(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage picture(width, height, QImage::Format_RGB888);
    picture.fill(QColor(shade, 255 - shade, 90));
    EXPECT_TRUE(picture.save(path));
    return AddHostImage(path, width, height);
  }
  int AddHostImage(const QString& path, int width, int height) {
    Image<unsigned char> pixels(PixelFormat::RGB(), Rect(0, 0, width, height));
    InMemoryImageOptions options;
    options.path = path;
    const int id = host.AddImage(pixels, options);
    ParameterMap params = NewParameterMap();
    params.insert(Code::FiMO, test_media::kPassThrough);
    host.SetImageParameters(id, params);
    ids << id;
    return id;
  }

  // Builds the dialog with a stored token and waits until Upload is enabled.
  void OpenSignedIn(QString group = kGroup) {
    ToFlickrDeps deps;
    deps.apiKey = QStringLiteral("0123456789abcdef0123456789abcdef");
    deps.apiSecret = QStringLiteral("fedcba9876543210");
    deps.groupId = group;
    deps.endpoints.authUrl = server.Url(QStringLiteral("/services/auth/"));
    deps.endpoints.restUrl = server.Url(QStringLiteral("/services/rest/"));
    deps.endpoints.uploadUrl = server.Url(QStringLiteral("/services/"));
    deps.endpoints.uploadHost = QStringLiteral("up.photos.velquor.example");
    deps.endpoints.webUrl = server.Url(QStringLiteral("/"));
    deps.tokenStore = std::make_shared<MemorySecretStore>(QStringLiteral("72157-token"));
    deps.host = &host;
    deps.clock = &clock;
    deps.prompts = &prompts;
    deps.openUrl = [this](const QUrl& url) {
      opened << url;
      return true;
    };
    deps.tempRoot = tempRootOverride.isEmpty() ? tempParent.path() : tempRootOverride;
    dialog = std::make_unique<ToFlickrDialog>(nullptr, ids, deps);
    dialog->show();
    clock.Advance(0);
    ASSERT_TRUE(WaitUntil([&] { return dialog->UploadButton()->isEnabled(); }, 20000));
    // The photoset list and the group list are in.
    ASSERT_TRUE(WaitUntil([&] { return dialog->PhotosetCombo()->count() > 0; }, 20000));
    if (!group.isEmpty()) {
      ASSERT_TRUE(WaitUntil([&] {
        return !dialog->GroupPoolCheck()->isHidden() || !dialog->JoinGroupLabel()->isHidden();
      }, 20000));
    }
  }

  // Presses Upload (the render runs inside) and waits for the end.
  bool UploadAndFinish() {
    dialog->UploadButton()->click();
    return WaitUntil([&] { return dialog->DoneLabel()->isVisibleTo(dialog.get()); }, 30000);
  }

  QStringList FilesUnder(const QString& folder) const {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    return files;
  }

  QTemporaryDir sources;
  QTemporaryDir tempParent;
  QString tempRootOverride;
  InMemoryHostAdapter host;
  IGeneralFilter* general = nullptr;
  ListNotifier notifier;
  FakeHttpServer server;
  TestClock clock;
  ScriptedPrompts prompts;
  SettingsSandbox settings;
  QList<QUrl> opened;
  QList<int> ids;
  QList<SeenCall> calls;
  QMap<QString, QList<QByteArray>> scripted;
  int photoCounter = 100;
  bool member = true;
  std::unique_ptr<ToFlickrDialog> dialog;
};

TEST_F(UploadQueueTest, BatchUploadsEachRenderIntoANewSetAndThePool) {
  AddFile(QStringLiteral("one/a.jpg"), 48, 32, 10);
  AddFile(QStringLiteral("two/a.jpg"), 30, 40, 200);
  AddFile(QStringLiteral("c.jpg"), 20, 20, 120);
  OpenSignedIn();
  dialog->SizeCombo()->setCurrentIndex(0);  // "Original"
  dialog->PhotosetCombo()->setEditText(QStringLiteral("  Trip "));
  dialog->GroupPoolCheck()->setChecked(true);
  QList<int> barValues;
  QObject::connect(dialog->ProgressBar(), &QProgressBar::valueChanged,
                   [&](int v) { barValues << v; });

  ASSERT_TRUE(UploadAndFinish());
  EXPECT_EQ(dialog->ProgressBar()->format(), QStringLiteral("Done"));
  EXPECT_EQ(dialog->CancelButton()->text(), QStringLiteral("Close"));
  EXPECT_EQ(dialog->UploadErrors(), QString());

  const QList<SeenCall> uploads = CallsOf(QStringLiteral("upload"));
  ASSERT_EQ(uploads.size(), 3);
  const QSize sizes[] = {{48, 32}, {30, 40}, {20, 20}};
  for (int i = 0; i < 3; ++i) {
    const QString name = i < 2 ? QStringLiteral("a.jpg") : QStringLiteral("c.jpg");
    EXPECT_EQ(PhotoFileName(uploads[i].body), name);
    const QImage sent = QImage::fromData(PhotoBytes(uploads[i].body), "JPG");
    EXPECT_EQ(sent.size(), sizes[i]) << "upload " << i;
    EXPECT_TRUE(uploads[i].body.contains("\"Daubery\"")) << "upload " << i;
  }
  const QList<SeenCall> creates = CallsOf(QStringLiteral("flickr.photosets.create"));
  ASSERT_EQ(creates.size(), 1);
  EXPECT_EQ(creates[0].fields.value(QStringLiteral("title")), QStringLiteral("Trip"));
  EXPECT_EQ(creates[0].fields.value(QStringLiteral("primary_photo_id")), QStringLiteral("101"));
  const QList<SeenCall> adds = CallsOf(QStringLiteral("flickr.photosets.addPhoto"));
  ASSERT_EQ(adds.size(), 2);
  EXPECT_EQ(adds[0].fields.value(QStringLiteral("photo_id")), QStringLiteral("102"));
  EXPECT_EQ(adds[1].fields.value(QStringLiteral("photoset_id")), QStringLiteral("900"));
  EXPECT_EQ(CallsOf(QStringLiteral("flickr.groups.pools.add")).size(), 3);

  // The bar ran over the six steps without stepping back, then organised.
  ASSERT_FALSE(barValues.isEmpty());
  EXPECT_TRUE(barValues.contains(600));
  const int organiseStart = barValues.indexOf(600);
  for (int i = 1; i <= organiseStart; ++i) EXPECT_GE(barValues[i], barValues[i - 1]) << i;
  EXPECT_EQ(dialog->ProgressBar()->maximum(), 3 + 3);
  EXPECT_EQ(dialog->ProgressBar()->value(), 3 + 3);
  EXPECT_EQ(FilesUnder(tempParent.path()), QStringList());
}

TEST_F(UploadQueueTest, FailuresBecomeLinesAndTheBatchStillFinishes) {
  struct Case {
    const char* name;
    QMap<QString, QList<QByteArray>> scripted;
    QString setTitle;
    QStringList lines;
    int creates, addPhotos, poolAdds;
  };
  const QByteArray ok = Rsp("");
  const QByteArray badToken = Fail(98, "Bad token");
  const Case cases[] = {
      {"one upload fails", {{"upload", {Id(101), Fail(5, "Filetype"), Id(103)}}},
       "Trip", {"Failed to upload photo b.jpg. Filetype\n"}, 1, 1, 2},
      {"ok without photo id", {{"upload", {Rsp(""), Id(102), Id(103)}}},
       "", {"Failed to upload photo a.jpg. No photo id was returned.\n"}, 0, 0, 2},
      {"create fails", {{"flickr.photosets.create", {Fail(2, "No title")}}},
       "Trip", {"Error creating Trip Photoset. No title\n"}, 1, 0, 3},
      {"an addPhoto fails", {{"flickr.photosets.addPhoto", {Fail(3, "Already in set"), ok}}},
       "Holiday", {"Failed to add photo 101 to the photoset. Already in set\n"}, 0, 3, 3},
      {"a pool add fails", {{"flickr.groups.pools.add", {ok, Fail(6, "Pool full"), ok}}},
       "", {"Failed to add photo 102 to the group pool. Pool full\n"}, 0, 0, 3},
      {"all uploads fail", {{"upload", {badToken, badToken, badToken}}},
       "Trip",
       {"Failed to upload photo a.jpg. Bad token\n", "Failed to upload photo b.jpg. Bad token\n",
                "Failed to upload photo c.jpg. Bad token\n"}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    ids.clear();
    photoCounter = 100;
    scripted = c.scripted;
    AddFile(QStringLiteral("a.jpg"), 16, 12, 1);
    AddFile(QStringLiteral("b.jpg"), 16, 12, 2);
    AddFile(QStringLiteral("c.jpg"), 16, 12, 3);
    OpenSignedIn();
    dialog->PhotosetCombo()->setEditText(c.setTitle);
    dialog->GroupPoolCheck()->setChecked(true);
    ASSERT_TRUE(UploadAndFinish());
    EXPECT_EQ(dialog->UploadErrors(), c.lines.join(QString()));
    EXPECT_EQ(CallsOf(QStringLiteral("flickr.photosets.create")).size(), c.creates);
    EXPECT_EQ(CallsOf(QStringLiteral("flickr.photosets.addPhoto")).size(), c.addPhotos);
    EXPECT_EQ(CallsOf(QStringLiteral("flickr.groups.pools.add")).size(), c.poolAdds);
    EXPECT_TRUE(FilesUnder(tempParent.path()).isEmpty());
    prompts.AnswerMessage(QMessageBox::Ok);  // the error box as the dialog ends
    dialog.reset();
  }
}

TEST_F(UploadQueueTest, ImagesThatGiveNoFileAreCountedNotUploaded) {
  AddFile(QStringLiteral("a.jpg"), 16, 12, 1);
  // A source that no longer loads.
  AddHostImage(sources.filePath(QStringLiteral("gone.jpg")), 16, 12);
  AddFile(QStringLiteral("c.jpg"), 16, 12, 3);
  OpenSignedIn();
  dialog->PhotosetCombo()->setEditText(QString());
  ASSERT_TRUE(UploadAndFinish());
  EXPECT_EQ(CallsOf(QStringLiteral("upload")).size(), 2);
  ASSERT_EQ(notifier.lists.size(), 1);
  EXPECT_TRUE(notifier.lists[0].contains(QStringLiteral("gone.jpg")));
  EXPECT_EQ(dialog->ProgressBar()->value(), dialog->ProgressBar()->maximum());
}

TEST_F(UploadQueueTest, PluginPixelsUploadAsJpegAndAFailedReadSkipsTheImage) {
  struct Case {
    bool readFails;
    int uploads;
  };
  for (const Case c : {Case{false, 1}, Case{true, 0}}) {
    SCOPED_TRACE(c.readFails ? "read fails" : "read ok");
    calls.clear();
    ids.clear();
    notifier.lists.clear();
    host.ClearScripts();
    host.SetHostKind(3);
    AddHostImage(QStringLiteral("Layer.psd"), 24, 16);
    if (c.readFails) {
      host.ScriptStatus(InMemoryHostAdapter::kInputRead, KWResult::kFailed,
                        InMemoryHostAdapter::kEveryRead);
    }
    OpenSignedIn();
    dialog->PhotosetCombo()->setEditText(QString());
    ASSERT_TRUE(UploadAndFinish());
    const QList<SeenCall> uploads = CallsOf(QStringLiteral("upload"));
    ASSERT_EQ(uploads.size(), c.uploads);
    if (c.uploads == 1) {
      EXPECT_EQ(PhotoFileName(uploads[0].body), QStringLiteral("Layer.jpg"));
      EXPECT_EQ(QImage::fromData(PhotoBytes(uploads[0].body), "JPG").size(), QSize(24, 16));
    } else {
      ASSERT_EQ(notifier.lists.size(), 1);
      EXPECT_EQ(notifier.lists[0], QStringLiteral("Unable to load 'Layer.psd'.\n"));
    }
    dialog.reset();
  }
}

TEST_F(UploadQueueTest, NoPrivateFolderRefusesAndWritesNothing) {
  AddFile(QStringLiteral("a.jpg"), 16, 12, 1);
  const QString blocker = tempParent.filePath(QStringLiteral("not-a-folder"));
  QFile file(blocker);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  tempRootOverride = blocker;
  OpenSignedIn();
  prompts.AnswerMessage(QMessageBox::Ok);
  dialog->UploadButton()->click();
  EXPECT_TRUE(CallsOf(QStringLiteral("upload")).isEmpty());
  ASSERT_FALSE(prompts.Calls().isEmpty());
  EXPECT_TRUE(dialog->TemporaryFolder().isEmpty());
  EXPECT_EQ(FilesUnder(sources.path()), QStringList{sources.filePath(QStringLiteral("a.jpg"))});
  EXPECT_EQ(FilesUnder(tempParent.path()), QStringList{blocker});
}

TEST_F(UploadQueueTest, CancelDropsLaterRepliesAndRendersNoMore) {
  AddFile(QStringLiteral("a.jpg"), 16, 12, 1);
  AddFile(QStringLiteral("b.jpg"), 16, 12, 2);
  scripted[QStringLiteral("upload")] = {"hold"};
  OpenSignedIn();
  dialog->PhotosetCombo()->setEditText(QStringLiteral("Trip"));
  dialog->UploadButton()->click();
  ASSERT_TRUE(WaitUntil([&] { return !server.HeldRequests().isEmpty(); }, 20000));
  dialog->CancelButton()->click();
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
  EXPECT_TRUE(dialog->ProgressBar()->isHidden());
  // The late reply reaches the dialog and is dropped there.
  QtFlickr* client = dialog->findChild<QtFlickr*>();
  ASSERT_NE(client, nullptr);
  int finished = 0;
  QObject::connect(client, &QtFlickr::requestFinished, [&] { ++finished; });
  server.ReleaseAll(FakeHttpReply::Status(200, Rsp("<photoid>7</photoid>")));
  ASSERT_TRUE(WaitUntil([&] { return finished > 0; }, 20000));
  QCoreApplication::processEvents();
  EXPECT_TRUE(CallsOf(QStringLiteral("flickr.photosets.create")).isEmpty());
  EXPECT_LE(CallsOf(QStringLiteral("upload")).size(), 1);
  EXPECT_TRUE(dialog->DoneLabel()->isHidden());
}

TEST_F(UploadQueueTest, JoinLinkPollsTheGroupListOnTheClockUntilMembership) {
  member = false;
  AddFile(QStringLiteral("a.jpg"), 16, 12, 1);
  OpenSignedIn();
  ASSERT_FALSE(dialog->JoinGroupLabel()->isHidden());
  const auto groupCalls = [&] {
    return CallsOf(QStringLiteral("flickr.groups.pools.getGroups")).size();
  };
  const int before = groupCalls();
  emit dialog->JoinGroupLabel()->linkActivated(QStringLiteral("http://127.0.0.1/groups/x/"));
  ASSERT_EQ(opened.size(), 1);
  clock.Advance(1999);
  QCoreApplication::processEvents();
  EXPECT_EQ(groupCalls(), before);
  clock.Advance(1);
  ASSERT_TRUE(WaitUntil([&] { return groupCalls() == before + 1; }, 20000));
  // Still not a member: asked again 2000 ms after that reply.
  ASSERT_TRUE(WaitUntil([&] { return clock.ArmedTimerCount() > 0; }, 20000));
  member = true;
  clock.Advance(2000);
  ASSERT_TRUE(WaitUntil([&] { return !dialog->GroupPoolCheck()->isHidden(); }, 20000));
  EXPECT_TRUE(dialog->JoinGroupLabel()->isHidden());
  const int afterJoin = groupCalls();
  clock.Advance(10000);
  QCoreApplication::processEvents();
  EXPECT_EQ(groupCalls(), afterJoin);
}

TEST_F(UploadQueueTest, SizeTagsAndFlagsAreReadFromTheFormWhenTheImageFinishes) {
  struct Case {
    const char* name;
    int sizeIndex;  // -1: no current item
    QString tagText;
    bool autoTag, isPublic, friends, family;
    QSize uploaded;
    QString tags;
  };
  const Case cases[] = {
      {"original", 0, QString(), true, true, false, false, {400, 300},
       QStringLiteral(" \"Daubery\"")},
      {"large never enlarges", 1, QStringLiteral("sea"), true, false, true, false, {400, 300},
       QStringLiteral("sea \"Daubery\"")},
      {"small", 3, QString(), false, false, false, true, {320, 240}, QString()},
      {"no size chosen", -1, QStringLiteral("a \"b\"\nc"), false, true, true, true, {400, 300},
       QStringLiteral("a \"b\"\nc")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    ids.clear();
    AddFile(QStringLiteral("p.jpg"), 400, 300, 50);
    OpenSignedIn(QString());
    dialog->PhotosetCombo()->setEditText(QString());
    dialog->SizeCombo()->setCurrentIndex(c.sizeIndex);
    dialog->TagEdit()->setText(c.tagText);
    dialog->AutoTagCheck()->setChecked(c.autoTag);
    dialog->PublicCheck()->setChecked(c.isPublic);
    dialog->FriendsCheck()->setChecked(c.friends);
    dialog->FamilyCheck()->setChecked(c.family);
    ASSERT_TRUE(UploadAndFinish());
    const QList<SeenCall> uploads = CallsOf(QStringLiteral("upload"));
    ASSERT_EQ(uploads.size(), 1);
    const QByteArray& body = uploads[0].body;
    EXPECT_EQ(QImage::fromData(PhotoBytes(body), "JPG").size(), c.uploaded);
    EXPECT_EQ(PartValue(body, "tags"), c.tags);
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    EXPECT_EQ(PartValue(body, "is_public"), flag(c.isPublic));
    EXPECT_EQ(PartValue(body, "is_friend"), flag(c.friends));
    EXPECT_EQ(PartValue(body, "is_family"), flag(c.family));
    dialog.reset();
  }
}

}  // namespace
