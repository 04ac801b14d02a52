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
#include <QDeadlineTimer>
#include <QSettings>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>

#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "host/standalone/notifier.h"
#include "image/image.h"
#include "image/image_buffer.h"
#include "imageio/encoded_file.h"
#include "imageio/tiff_codec.h"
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

// GoogleTest finds PrintTo by argument-dependent lookup, and QString lives in the global
// namespace, so this overload has to stay outside the unnamed namespace below. With it a failed
// EXPECT_EQ shows the quoted text of both strings.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace {

const QString kGroup = QStringLiteral("12345@N00");

// Stands in for the process-wide notifier while a test runs and keeps what it is told. A batch
// with unreadable images is expected to add one entry to lists that names them.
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
  // Filled from the query string or a form-encoded body. An upload is posted as multipart and is
  // not parsed, so for it the map stays empty and tests read the parts out of body.
  QMap<QString, QString> fields;
  QByteArray body;
};

// Wraps inner as it stands, without XML escaping, so callers pass well-formed markup or nothing.
QByteArray Rsp(const QByteArray& inner) { return "<rsp stat=\"ok\">" + inner + "</rsp>"; }
// The message goes unescaped into an attribute, so it must hold no quotes, ampersands or angle
// brackets.
QByteArray Fail(int code, const QByteArray& message) {
  return "<rsp stat=\"fail\"><err code=\"" + QByteArray::number(code) + "\" msg=\"" + message +
         "\"/></rsp>";
}

// Has the same shape as Answer's default upload reply but leaves photoCounter alone, so a script
// that uses it picks every id itself.
QByteArray Id(int photoId) { return Rsp("<photoid>" + QByteArray::number(photoId) + "</photoid>"); }

// The photo part's bytes of a multipart upload body.
QByteArray PhotoBytes(const QByteArray& body) {
  const int part = body.indexOf("name=\"photo\"");
  if (part < 0) return QByteArray();
  // The part's headers end at the first blank line; the 4 skips its two CR LF pairs.
  const int start = body.indexOf("\r\n\r\n", part) + 4;
  // Image bytes may themselves contain CR LF and two dashes, so the end is searched from the back.
  // This holds as long as the photo is the last part of the body; a part after it would be counted
  // as image data.
  const int end = body.lastIndexOf("\r\n--");
  return body.mid(start, end - start);
}

// The value of one form field of a multipart upload body.
QString PartValue(const QByteArray& body, const QByteArray& name) {
  const int part = body.indexOf("name=\"" + name + "\"");
  // A missing part gets a marker instead of an empty string, so a test that expects empty tags
  // still fails when the client leaves the field out.
  if (part < 0) return QStringLiteral("<absent>");
  const int start = body.indexOf("\r\n\r\n", part) + 4;
  // Unlike the photo, a text value ends at the first boundary after it, because other parts may
  // follow.
  return QString::fromUtf8(body.mid(start, body.indexOf("\r\n--", start) - start));
}

QString PhotoFileName(const QByteArray& body) {
  const int at = body.indexOf("filename=\"");
  if (at < 0) return QString();
  // The 10 is the length of the searched text, filename= and its opening quote; the name runs to
  // the next quote.
  const int start = at + 10;
  return QString::fromUtf8(body.mid(start, body.indexOf('"', start) - start));
}

// The content type of the photo part of a multipart upload body.
QByteArray PhotoContentType(const QByteArray& body) {
  const int part = body.indexOf("name=\"photo\"");
  if (part < 0) return QByteArray();
  // The search starts at the photo part, so a content type given by an earlier part is not picked
  // up. The 14 skips the header name, the colon and the blank.
  const int start = body.indexOf("Content-Type: ", part) + 14;
  return body.mid(start, body.indexOf("\r\n", start) - start);
}

// The dialog with a look at each image's end.
class ObservedDialog : public ToFlickrDialog {
 public:
  using ToFlickrDialog::ToFlickrDialog;
  void FinishImage(const std::shared_ptr<KWImageBuffer>& result, int resultCode,
                   QString& errors) override {
    // The base class handles the image first, so when the callback runs the dialog has already
    // dealt with the finished render.
    ToFlickrDialog::FinishImage(result, resultCode, errors);
    // Calling an empty std::function throws, so a dialog without a callback has to pass by here.
    if (onFinish) onFinish(resultCode);
  }
  std::function<void(int)> onFinish;
};

// Shared stage for the tests. A test adds images, calls OpenSignedIn, edits the form, runs
// UploadAndFinish and then checks the recorded calls, the widgets and the disk. Fields such as
// calls, ids, photoCounter and scripted last for one whole test, so tests that loop over cases
// reset the ones they depend on before each new dialog.
class UploadQueueTest : public ::testing::Test {
 protected:
  // Runs once before the first test: widgets need an application object, and the pass-through
  // medium must be registered before a host image refers to it.
  static void SetUpTestSuite() {
    WidgetTestApp();
    test_media::RegisterTestMedia();
  }

  void SetUp() override {
    // A failed assertion in SetUp makes GoogleTest skip the test body, but TearDown still runs.
    ASSERT_TRUE(sources.isValid());
    ASSERT_TRUE(tempParent.isValid());
    general = CreateGeneralFilter(&host, 0);
    ASSERT_NE(general, nullptr);
    SetNotifier(&notifier);
    // The rule is in place before the server starts, so the first request already meets it.
    server.SetReplyRule([this](const FakeHttpRequest& request) { return Answer(request); });
    ASSERT_TRUE(server.Start());
  }

  void TearDown() override {
    // The render hooks capture locals of the test body by reference, and those are gone by now, so
    // the hooks are dropped before anything else.
    test_media::GetHooks().Clear();
    // The dialog works with the host, the clock, the prompts and the server, so it goes while they
    // still exist. The notifier is unset after it, so whatever the dialog reports while ending
    // still has a receiver.
    dialog.reset();
    SetNotifier(nullptr);
    DestroyGeneralFilter(general);
  }

  // Turns one request into a SeenCall and picks its reply: first record it, then run the test's
  // hook, then use a scripted reply if one is left, then fall back to the default for that method.
  // Since recording comes first, a hook that calls CallsOf already counts the current request.
  FakeHttpReply Answer(const FakeHttpRequest& request) {
    SeenCall call;
    QUrlQuery query;
    if (request.method == "GET") {
      query = QUrlQuery(QUrl::fromEncoded(request.target).query());
    } else if (!request.target.contains("upload")) {
      query = QUrlQuery(QString::fromUtf8(request.body));
    }
    // Values are compared fully decoded, so tests can write plain text. If a key came twice, the
    // last value would win.
    for (const auto& item : query.queryItems(QUrl::FullyDecoded)) {
      call.fields[item.first] = item.second;
    }
    // REST calls share one address and name themselves in the method field; an upload has no such
    // field and is recognised by its path.
    call.method = request.target.contains("upload") ? QStringLiteral("upload")
                                                    : call.fields.value(QStringLiteral("method"));
    call.body = request.body;
    calls.append(call);
    if (call.method == QLatin1String("upload")) {
      events << QStringLiteral("upload begins");
      // Releases a render hook that waits for the first upload to arrive.
      uploadSeen = true;
    }
    if (onRequest) onRequest(call);
    // Each scripted reply serves one call, from the front; once the list is empty the defaults
    // apply again. With {Fail(5, ...), "hold"} the first upload fails, the second gets no answer
    // and a third would receive a photo id.
    if (scripted.contains(call.method) && !scripted[call.method].isEmpty()) {
      const QByteArray body = scripted[call.method].takeFirst();
      // The word "hold" is a marker, not a body: the request stays unanswered until a test calls
      // ReleaseAll.
      if (body == "hold") return FakeHttpReply::Held();
      return FakeHttpReply::Status(200, body);
    }
    if (call.method == QLatin1String("flickr.auth.checkToken")) {
      return FakeHttpReply::Status(
          200, Rsp("<auth><token>t</token><perms>write</perms>"
                   "<user nsid=\"1@N1\" username=\"tester\"/></auth>"));
    }
    if (call.method == QLatin1String("flickr.photosets.getList")) {
      return FakeHttpReply::Status(200, Rsp("<photosets>" + photosets + "</photosets>"));
    }
    if (call.method == QLatin1String("flickr.groups.pools.getGroups")) {
      // Membership is read at each request, so a test can flip member between two polls and the
      // next reply shows it.
      return FakeHttpReply::Status(200, member ? Rsp("<groups><group nsid=\"" + kGroup.toUtf8() +
                                                     "\"/></groups>")
                                               : Rsp("<groups/>"));
    }
    if (call.method == QLatin1String("upload")) {
      // The counter is raised before use, so the first photo is 101. Scripted replies return
      // earlier and do not move it: if the first upload is scripted, the first default id is still
      // 101.
      const QByteArray id = QByteArray::number(++photoCounter);
      return FakeHttpReply::Status(200, Rsp("<photoid>" + id + "</photoid>"));
    }
    if (call.method == QLatin1String("flickr.photosets.create")) {
      // The new set's id differs from the listed set's 500, so the photoset_id of a later addPhoto
      // tells which of the two the dialog chose.
      return FakeHttpReply::Status(200, Rsp("<photoset id=\"900\" url=\"u\"/>"));
    }
    // Covers addPhoto and the pool add, for which a bare success is enough.
    return FakeHttpReply::Status(200, Rsp(""));
  }

  // Returns copies in order of arrival, so index i is the i-th call of that method.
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
    // Lets relative hold folders, as in "one/a.jpg", so that two sources can share a file name.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage picture(width, height, QImage::Format_RGB888);
    picture.fill(QColor(shade, 255 - shade, 90));
    // QImage takes the format from the file's extension.
    EXPECT_TRUE(picture.save(path));
    return AddHostImage(path, width, height);
  }
  // Registers an image without touching the disk. The path may therefore name a file that does not
  // exist, which is how tests get a source that cannot be loaded or a document known to the host
  // alone.
  int AddHostImage(const QString& path, int width, int height) {
    Image<unsigned char> pixels(PixelFormat::RGB(), Rect(0, 0, width, height));
    InMemoryImageOptions options;
    options.path = path;
    const int id = host.AddImage(pixels, options);
    ParameterMap params = NewParameterMap();
    // Selecting the pass-through medium keeps the picture's size through the render, so any size
    // change in an upload comes from the dialog's size box.
    params.insert(Code::FiMO, test_media::kPassThrough);
    host.SetImageParameters(id, params);
    // The order of the AddFile, AddTiff and AddHostImage calls is the order of the batch.
    ids << id;
    return id;
  }

  // A TIFF file image on the host.
  int AddTiff(const QString& relative, int width, int height) {
    // No folders are created here, so relative has to be a plain file name.
    const QString path = sources.filePath(relative);
    KWImageBuffer pixels(Rect(0, 0, width, height), 1, 3);
    for (int y = 0; y < height; ++y) {
      // Rows are addressed by rowBytes, which may exceed the 3 * width bytes that are filled. Row
      // y gets the value 40 + y, so the 30 rows used below run from 40 to 69.
      std::memset(pixels.pixels + size_t(y) * size_t(pixels.rowBytes), 40 + y, size_t(width) * 3);
    }
    const EncodedFile encoded = EncodeTiff(pixels, TiffWriteOptions());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(encoded.data()), qint64(encoded.size()));
    file.close();
    return AddHostImage(path, width, height);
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
    // A token that is already stored lets the dialog start with a token check instead of a
    // sign-in.
    deps.tokenStore = std::make_shared<MemorySecretStore>(QStringLiteral("72157-token"));
    deps.host = &host;
    deps.clock = &clock;
    deps.prompts = &prompts;
    // Records the address and reports success, so no browser opens during a test.
    deps.openUrl = [this](const QUrl& url) {
      opened << url;
      return true;
    };
    // An override replaces the temporary folder; one test points it at a regular file to make
    // creating a folder fail.
    deps.tempRoot = tempRootOverride.isEmpty() ? tempParent.path() : tempRootOverride;
    // The dialog takes the ids here, so images must be added before this call.
    auto made = std::make_unique<ObservedDialog>(nullptr, ids, deps);
    made->onFinish = [this](int) {
      events << QStringLiteral("render %1 ends").arg(++rendersFinished);
    };
    dialog = std::move(made);
    // The count restarts with each dialog, which keeps the comparison with the expected number of
    // replies right in tests that open several.
    replies = 0;
    QObject::connect(dialog->findChild<QtFlickr*>(), &QtFlickr::requestFinished,
                     [this] { ++replies; });
    dialog->show();
    // The dialog runs on the test clock, which stands still by itself. Advancing by 0 lets due
    // timers run without moving the time.
    clock.Advance(0);
    ASSERT_TRUE(WaitUntil([&] { return dialog->UploadButton()->isEnabled(); }, 20000));
    // The token check, the photoset list and the group list are in.
    const int expected = group.isEmpty() ? 2 : 3;
    // Upload can be enabled before the lists have arrived. Waiting for them means a test edits the
    // photoset box after it was filled, not before. Without a group there is no group list, hence
    // 2 replies instead of 3.
    ASSERT_TRUE(WaitUntil([&] { return replies >= expected; }, 20000));
    // A reply is counted on the client's signal, which says nothing about whether the dialog has
    // handled it yet. One of these two widgets showing proves that the group list was evaluated.
    if (!group.isEmpty()) {
      ASSERT_TRUE(WaitUntil([&] {
        return !dialog->GroupPoolCheck()->isHidden() || !dialog->JoinGroupLabel()->isHidden();
      }, 20000));
    }
  }

  // Presses Upload (the render runs inside) and waits for the end.
  bool UploadAndFinish() {
    dialog->UploadButton()->click();
    // isVisibleTo asks whether the label would show if the dialog did, so the answer does not
    // depend on the dialog's own window state.
    return WaitUntil([&] { return dialog->DoneLabel()->isVisibleTo(dialog.get()); }, 30000);
  }

  QStringList FilesUnder(const QString& folder) const {
    QStringList files;
    // Hidden files count as leftovers too. Folders are not listed, so an empty folder left behind
    // goes unnoticed here.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    return files;
  }

  QTemporaryDir sources;
  QTemporaryDir tempParent;
  // Empty means that tempParent is used.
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
  // The default list has one set, Holiday with id 500, which the tests of listed and unlisted
  // titles build on.
  QByteArray photosets = "<photoset id=\"500\"><title>Holiday</title></photoset>";
  int photoCounter = 100;
  bool member = true;
  int replies = 0;
  // What happened in order: "render N ends", "upload begins".
  QStringList events;
  // This counter and the flag below are polled inside render tasks while the dialog and the
  // request handler change them, hence the atomics.
  std::atomic<int> rendersFinished{0};
  std::atomic<bool> uploadSeen{false};
  std::function<void(const SeenCall&)> onRequest;
  // Declared last, so it is destroyed before the members it points to even if TearDown did not
  // reset it.
  std::unique_ptr<ToFlickrDialog> dialog;
};

// Two sources share the name a.jpg, so their renders must not overwrite each other in the
// temporary folder; the differing sizes checked below show which picture each upload carried.
TEST_F(UploadQueueTest, BatchUploadsEachRenderIntoANewSetAndThePool) {
  AddFile(QStringLiteral("one/a.jpg"), 48, 32, 10);
  AddFile(QStringLiteral("two/a.jpg"), 30, 40, 200);
  AddFile(QStringLiteral("c.jpg"), 20, 20, 120);
  OpenSignedIn();
  dialog->SizeCombo()->setCurrentIndex(0);  // "Original"
  // The blanks around the title are there to be trimmed: the set has to be created as "Trip".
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
  // The first uploaded photo becomes the new set's primary photo and is thereby in the set. That
  // is why addPhoto is expected for 102 and 103 alone, while the pool gets three adds.
  EXPECT_EQ(creates[0].fields.value(QStringLiteral("primary_photo_id")), QStringLiteral("101"));
  const QList<SeenCall> adds = CallsOf(QStringLiteral("flickr.photosets.addPhoto"));
  ASSERT_EQ(adds.size(), 2);
  EXPECT_EQ(adds[0].fields.value(QStringLiteral("photo_id")), QStringLiteral("102"));
  EXPECT_EQ(adds[1].fields.value(QStringLiteral("photoset_id")), QStringLiteral("900"));
  EXPECT_EQ(CallsOf(QStringLiteral("flickr.groups.pools.add")).size(), 3);

  // The bar ran over the six steps without stepping back, then organised.
  ASSERT_FALSE(barValues.isEmpty());
  // Three images with a render and an upload each make six steps of 100.
  EXPECT_TRUE(barValues.contains(600));
  // After 600 the bar changes to a new, smaller range and its value drops, so the check for a
  // rising value ends at the first 600.
  const int organiseStart = barValues.indexOf(600);
  for (int i = 1; i <= organiseStart; ++i) EXPECT_GE(barValues[i], barValues[i - 1]) << i;
  // Three set steps, one create and two addPhoto calls, plus three pool adds.
  EXPECT_EQ(dialog->ProgressBar()->maximum(), 3 + 3);
  EXPECT_EQ(dialog->ProgressBar()->value(), 3 + 3);
  // The dialog still exists at this point, so the temporary files are removed by the end of the
  // batch and not just on destruction.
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
  // The counts follow from which photos got an id. In the first case 101 and 103 succeed: one
  // create with 101 as primary photo, one addPhoto for 103, two pool adds. A failed create drops
  // the addPhoto calls but not the pool adds. Holiday is already listed, so it needs no create and
  // all three photos are added. When no upload succeeds, nothing is organised.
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
    // The expected lines name photo ids, so each case has to count from 101 again.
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
    // The answer is queued before the reset because the error box opens while the dialog is being
    // destroyed.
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
  // The unreadable image in the middle is left out and the one after it is still uploaded.
  EXPECT_EQ(CallsOf(QStringLiteral("upload")).size(), 2);
  ASSERT_EQ(notifier.lists.size(), 1);
  EXPECT_TRUE(notifier.lists[0].contains(QStringLiteral("gone.jpg")));
  // The missing image's share of the bar is made up as well; otherwise the bar would stop short of
  // its end.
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
    // Drops the read failure scripted by an earlier case, so that each case starts with a working
    // host.
    host.ClearScripts();
    host.SetHostKind(3);
    // The name has no file behind it, so the pixels can come from the host alone.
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
      // The sent name takes the extension of the format that was written, not that of the
      // document.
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
  // A regular file sits where the temporary root should be, so no folder can be created beneath
  // it.
  const QString blocker = tempParent.filePath(QStringLiteral("not-a-folder"));
  QFile file(blocker);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  tempRootOverride = blocker;
  OpenSignedIn();
  // The message box opens inside the click, so its answer must be waiting beforehand.
  prompts.AnswerMessage(QMessageBox::Ok);
  dialog->UploadButton()->click();
  EXPECT_TRUE(CallsOf(QStringLiteral("upload")).isEmpty());
  ASSERT_FALSE(prompts.Calls().isEmpty());
  EXPECT_TRUE(dialog->TemporaryFolder().isEmpty());
  // With no private folder the dialog must not fall back to writing beside the sources: the
  // picture is still the one file there, and the blocker the one file under the temporary parent.
  EXPECT_EQ(FilesUnder(sources.path()), QStringList{sources.filePath(QStringLiteral("a.jpg"))});
  EXPECT_EQ(FilesUnder(tempParent.path()), QStringList{blocker});
}

TEST_F(UploadQueueTest, CancelDropsLaterRepliesAndRendersNoMore) {
  AddFile(QStringLiteral("a.jpg"), 16, 12, 1);
  AddFile(QStringLiteral("b.jpg"), 16, 12, 2);
  // The first upload stays unanswered, which keeps the batch open so that Cancel falls in the
  // middle of it.
  scripted[QStringLiteral("upload")] = {"hold"};
  OpenSignedIn();
  dialog->PhotosetCombo()->setEditText(QStringLiteral("Trip"));
  // UploadAndFinish would not fit here, since it waits for the "All done!" label that a cancelled
  // batch does not show.
  dialog->UploadButton()->click();
  ASSERT_TRUE(WaitUntil([&] { return !server.HeldRequests().isEmpty(); }, 20000));
  dialog->CancelButton()->click();
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
  EXPECT_TRUE(dialog->ProgressBar()->isHidden());
  // The late reply reaches the dialog and is dropped there.
  QtFlickr* client = dialog->findChild<QtFlickr*>();
  ASSERT_NE(client, nullptr);
  int finished = 0;
  // The counter is attached after the cancel, so what it counts is a reply that arrives late.
  QObject::connect(client, &QtFlickr::requestFinished, [&] { ++finished; });
  server.ReleaseAll(FakeHttpReply::Status(200, Rsp("<photoid>7</photoid>")));
  ASSERT_TRUE(WaitUntil([&] { return finished > 0; }, 20000));
  // Gives follow-up work queued by the late reply a chance to run before the absence of a create
  // is checked.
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
  // Emits the signal that a click on the link would send.
  emit dialog->JoinGroupLabel()->linkActivated(QStringLiteral("http://127.0.0.1/groups/x/"));
  ASSERT_EQ(opened.size(), 1);
  // 1999 ms and then 1 ms pin the polling interval to exactly 2000 ms: nothing is asked before,
  // one request at the mark.
  clock.Advance(1999);
  QCoreApplication::processEvents();
  EXPECT_EQ(groupCalls(), before);
  clock.Advance(1);
  ASSERT_TRUE(WaitUntil([&] { return groupCalls() == before + 1; }, 20000));
  // Still not a member: asked again 2000 ms after that reply.
  ASSERT_TRUE(WaitUntil([&] { return clock.ArmedTimerCount() > 0; }, 20000));
  // The timer armed by the negative reply is known to exist by now. Advancing earlier would move
  // the clock past a timer not yet set, and the next poll would come too late for the test.
  member = true;
  clock.Advance(2000);
  ASSERT_TRUE(WaitUntil([&] { return !dialog->GroupPoolCheck()->isHidden(); }, 20000));
  EXPECT_TRUE(dialog->JoinGroupLabel()->isHidden());
  const int afterJoin = groupCalls();
  // Five polling intervals pass without a request, which shows that membership ended the polling.
  clock.Advance(10000);
  QCoreApplication::processEvents();
  EXPECT_EQ(groupCalls(), afterJoin);
}

TEST_F(UploadQueueTest, SizeTagsAndFlagsAreReadFromTheFormWhenTheImageFinishes) {
  constexpr int kStored = -2;  // the size box as the stored "resizeIndex" left it
  struct Case {
    const char* name;
    int storedIndex;
    int sizeIndex;  // -1: no current item
    QSize source;
    QString tagText;
    bool autoTag, isPublic, friends, family;
    QSize uploaded;
    QString tags;
  };
  // Sizes shrink to fit and keep their proportions: 3000 x 2000 at a width of 640 gives 2000 * 640
  // / 3000 = 426.67, rounded to 427. Without a current item the original size is sent. The
  // automatic tag follows the typed text after a blank, so empty text yields a leading blank; with
  // the tag off the text is sent as typed, quotes and line break included.
  const Case cases[] = {
      {"original", 2, 0, {400, 300}, QString(), true, true, false, false, {400, 300},
       QStringLiteral(" \"Daubery\"")},
      {"large never enlarges", 2, 1, {400, 300}, QStringLiteral("sea"), true, false, true, false,
       {400, 300}, QStringLiteral("sea \"Daubery\"")},
      {"medium", 2, 2, {3000, 2000}, QString(), false, true, false, false, {640, 427}, QString()},
      {"small", 2, 3, {400, 300}, QString(), false, false, false, true, {320, 240}, QString()},
      {"no size chosen", 2, -1, {400, 300}, QStringLiteral("a \"b\"\nc"), false, true, true, true,
       {400, 300}, QStringLiteral("a \"b\"\nc")},
      {"stored index out of range", 99, kStored, {500, 250}, QString(), false, true, false, false,
       {500, 250}, QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    ids.clear();
    // Written before the dialog is built, because the dialog fills its size box from it. The
    // stored 2 differs from the index most cases select, so those show that the form decides and
    // not the setting.
    QSettings().setValue(QStringLiteral("Flickr/resizeIndex"), c.storedIndex);
    AddFile(QStringLiteral("p.jpg"), c.source.width(), c.source.height(), 50);
    OpenSignedIn(QString());
    if (c.sizeIndex == kStored) {
      // An index beyond the list leaves the box without a current item, which then uploads at the
      // original size.
      EXPECT_EQ(dialog->SizeCombo()->currentIndex(), -1);
    } else {
      dialog->SizeCombo()->setCurrentIndex(c.sizeIndex);
    }
    dialog->PhotosetCombo()->setEditText(QString());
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
    // Empty expected tags still require the field to be present, since PartValue answers with a
    // marker for a missing one.
    EXPECT_EQ(PartValue(body, "tags"), c.tags);
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    EXPECT_EQ(PartValue(body, "is_public"), flag(c.isPublic));
    EXPECT_EQ(PartValue(body, "is_friend"), flag(c.friends));
    EXPECT_EQ(PartValue(body, "is_family"), flag(c.family));
    dialog.reset();
  }
}

TEST_F(UploadQueueTest, TheChosenTitleAndThePoolBoxDecideWhereThePhotosGo) {
  struct Case {
    const char* name;
    const char* typed;       // nullptr: the box as the dialog left it
    const char* remembered;  // the stored "Photoset"
    bool member, poolChecked;
    int creates;
    const char* createdTitle;
    int addPhotos;
    const char* setOfAdds;
    int poolAdds;
  };
  // Titles match after trimming and with their case respected: "  Holiday " goes to set 500 with
  // three addPhoto calls, whereas "holiday" creates a set, so the first photo is its primary and
  // two follow into 900. An empty title touches no set. The last case stores a checked pool box,
  // but for a non-member the hidden box must not lead to an add.
  const Case cases[] = {
      {"listed title, same case", "Holiday", "", true, true, 0, "", 3, "500", 3},
      {"listed title with blanks", "  Holiday ", "", true, true, 0, "", 3, "500", 3},
      {"listed title in other case", "holiday", "", true, true, 1, "holiday", 2, "900", 3},
      {"remembered set no longer listed", nullptr, "Gone", true, true, 1, "Gone", 2, "900", 3},
      {"pool box unchecked", "", "", true, false, 0, "", 0, "", 0},
      {"pool box hidden for a non-member", "", "", false, true, 0, "", 0, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    ids.clear();
    photoCounter = 100;
    member = c.member;
    // Both settings are read when the dialog opens, so they are written first.
    QSettings().setValue(QStringLiteral("Flickr/Photoset"), QString::fromUtf8(c.remembered));
    QSettings().setValue(QStringLiteral("Flickr/AddToOurGroup"), c.poolChecked);
    AddFile(QStringLiteral("a.jpg"), 16, 12, 1);
    AddFile(QStringLiteral("b.jpg"), 16, 12, 2);
    AddFile(QStringLiteral("c.jpg"), 16, 12, 3);
    OpenSignedIn();
    if (c.typed) dialog->PhotosetCombo()->setEditText(QString::fromUtf8(c.typed));
    // The list holds Holiday alone; a remembered title that is no longer listed must show as edit
    // text without becoming an item.
    ASSERT_EQ(dialog->PhotosetCombo()->count(), 1);
    EXPECT_EQ(dialog->GroupPoolCheck()->isHidden(), !c.member);
    if (!c.typed) {
      EXPECT_EQ(dialog->PhotosetCombo()->currentText(), QString::fromUtf8(c.remembered));
      EXPECT_EQ(dialog->PhotosetCombo()->currentIndex(), -1);
    }
    ASSERT_TRUE(UploadAndFinish());
    EXPECT_EQ(dialog->UploadErrors(), QString());
    const QList<SeenCall> creates = CallsOf(QStringLiteral("flickr.photosets.create"));
    ASSERT_EQ(creates.size(), c.creates);
    if (c.creates == 1) {
      EXPECT_EQ(creates[0].fields.value(QStringLiteral("title")),
                QString::fromUtf8(c.createdTitle));
    }
    const QList<SeenCall> adds = CallsOf(QStringLiteral("flickr.photosets.addPhoto"));
    ASSERT_EQ(adds.size(), c.addPhotos);
    for (const SeenCall& add : adds) {
      EXPECT_EQ(add.fields.value(QStringLiteral("photoset_id")), QString::fromUtf8(c.setOfAdds));
    }
    EXPECT_EQ(CallsOf(QStringLiteral("flickr.groups.pools.add")).size(), c.poolAdds);
    dialog.reset();
  }
}

TEST_F(UploadQueueTest, AListWhoseTitlesAndIdsDisagreeGivesNoItems) {
  // One set with two titles: the titles can no longer be paired with ids, so the whole list is
  // expected to be dropped instead of guessing which title belongs to 500.
  photosets = "<photoset id=\"500\"><title>Holiday</title><title>Trip</title></photoset>";
  AddFile(QStringLiteral("a.jpg"), 16, 12, 1);
  OpenSignedIn();
  EXPECT_EQ(dialog->PhotosetCombo()->count(), 0);
  // Typing a title still names a new set.
  dialog->PhotosetCombo()->setEditText(QStringLiteral("Holiday"));
  ASSERT_TRUE(UploadAndFinish());
  // Holiday was in the refused list, yet it counts as unknown and leads to a create.
  EXPECT_EQ(CallsOf(QStringLiteral("flickr.photosets.create")).size(), 1);
}

TEST_F(UploadQueueTest, AFailedGroupListEndsTheJoinPolling) {
  member = false;
  AddFile(QStringLiteral("a.jpg"), 16, 12, 1);
  OpenSignedIn();
  const auto groupCalls = [&] {
    return CallsOf(QStringLiteral("flickr.groups.pools.getGroups")).size();
  };
  // Scripted after OpenSignedIn, so the opening group list still gets the normal answer and the
  // failure hits the first poll.
  scripted[QStringLiteral("flickr.groups.pools.getGroups")] = {Fail(105, "Service unavailable")};
  emit dialog->JoinGroupLabel()->linkActivated(QStringLiteral("http://127.0.0.1/groups/x/"));
  const int before = groupCalls();
  clock.Advance(2000);
  ASSERT_TRUE(WaitUntil([&] { return groupCalls() == before + 1; }, 20000));
  // Three replies belong to the opening and the fourth to the poll. Waiting for it makes sure the
  // failure has arrived before the clock moves on; otherwise the quiet below would prove nothing.
  ASSERT_TRUE(WaitUntil([&] { return replies >= 4; }, 20000));
  // Ten polling intervals, any of which would show a poll that had gone on.
  clock.Advance(20000);
  QCoreApplication::processEvents();
  EXPECT_EQ(groupCalls(), before + 1);
  EXPECT_FALSE(dialog->JoinGroupLabel()->isHidden());
  EXPECT_TRUE(dialog->GroupPoolCheck()->isHidden());
}

TEST_F(UploadQueueTest, UploadsRunBesideTheRendersAndTheBarCountsEveryStep) {
  AddFile(QStringLiteral("a.jpg"), 64, 48, 1);
  AddFile(QStringLiteral("b.jpg"), 64, 48, 2);
  AddFile(QStringLiteral("c.jpg"), 64, 48, 3);
  OpenSignedIn(QString());
  dialog->PhotosetCombo()->setEditText(QString());
  // The third render waits, within a bound, for the first upload to reach
  // the server: a batch that uploads only after its renders never gets one.
  std::atomic<bool> waitedInVain{false};
  test_media::GetHooks().onTask = [&](int, int, AbortTester*) {
    // Acts once two renders have ended, that is during the third, and not at all if an upload has
    // already been seen.
    if (rendersFinished.load() < 2 || uploadSeen.load()) return;
    const QDeadlineTimer bound(10000);
    while (!uploadSeen.load() && !bound.hasExpired()) QThread::msleep(1);
    // The bound turns a batch that uploads too late into a failed check instead of a hang.
    if (!uploadSeen.load()) waitedInVain = true;
  };
  struct BarState {
    int value, maximum;
  };
  QList<BarState> bar;
  QProgressBar* progress = dialog->ProgressBar();
  // The maximum is stored with each value because it may change during the batch, and a value
  // means little without its range.
  QObject::connect(progress, &QProgressBar::valueChanged,
                   [&](int v) { bar.append({v, progress->maximum()}); });

  ASSERT_TRUE(UploadAndFinish());
  EXPECT_FALSE(waitedInVain.load());
  const int firstUpload = events.indexOf(QStringLiteral("upload begins"));
  const int thirdRender = events.indexOf(QStringLiteral("render 3 ends"));
  ASSERT_GE(firstUpload, 0) << events.join(QStringLiteral(", ")).toStdString();
  EXPECT_LT(firstUpload, thirdRender) << events.join(QStringLiteral(", ")).toStdString();

  // Over 0..600 the bar never steps back and stops at each hundred: three
  // renders and three uploads.
  QList<int> hundreds;
  for (int i = 0; i < bar.size(); ++i) {
    EXPECT_EQ(bar[i].maximum, 600) << i;
    EXPECT_GE(bar[i].value, 0);
    if (i > 0) {
      EXPECT_GE(bar[i].value, bar[i - 1].value) << i;
    }
    // Each hundred is noted once, at its first appearance. A reported 0 would be noted as well, so
    // the list below also requires that no change to 0 is signalled.
    if (bar[i].value % 100 == 0 && !hundreds.contains(bar[i].value)) hundreds << bar[i].value;
  }
  EXPECT_EQ(hundreds, (QList<int>{100, 200, 300, 400, 500, 600}));
  // With neither a set nor a pool there is nothing to organise, so the bar keeps its range and
  // ends at 600.
  EXPECT_EQ(progress->value(), 600);
  EXPECT_EQ(progress->format(), QStringLiteral("Done"));
}

TEST_F(UploadQueueTest, EachFileKeepsItsFormatAndItsContentType) {
  AddTiff(QStringLiteral("a.tif"), 40, 30);
  AddFile(QStringLiteral("b.jpg"), 40, 30, 9);
  OpenSignedIn(QString());
  dialog->SizeCombo()->setCurrentIndex(0);
  dialog->PhotosetCombo()->setEditText(QString());
  ASSERT_TRUE(UploadAndFinish());
  const QList<SeenCall> uploads = CallsOf(QStringLiteral("upload"));
  ASSERT_EQ(uploads.size(), 2);
  const QByteArray tiff = PhotoBytes(uploads[0].body);
  const QByteArray jpeg = PhotoBytes(uploads[1].body);
  EXPECT_EQ(PhotoFileName(uploads[0].body), QStringLiteral("a.tif"));
  EXPECT_EQ(PhotoContentType(uploads[0].body), QByteArray("image/tiff"));
  // The length is passed explicitly because the signatures contain a zero byte, which would
  // otherwise cut them short. II marks little-endian and MM big-endian TIFF; either is accepted.
  EXPECT_TRUE(tiff.startsWith(QByteArray("II*\0", 4)) || tiff.startsWith(QByteArray("MM\0*", 4)));
  EXPECT_EQ(PhotoFileName(uploads[1].body), QStringLiteral("b.jpg"));
  EXPECT_EQ(PhotoContentType(uploads[1].body), QByteArray("image/jpeg"));
  // The bytes that open every JPEG stream, checked so that the content type and the actual data
  // agree.
  EXPECT_TRUE(jpeg.startsWith("\xFF\xD8"));
  EXPECT_EQ(QImage::fromData(jpeg, "JPG").size(), QSize(40, 30));
}

TEST_F(UploadQueueTest, ClosingDuringAnUploadStopsTheBatchAndStillShowsItsErrors) {
  AddFile(QStringLiteral("a.jpg"), 16, 12, 1);
  AddFile(QStringLiteral("b.jpg"), 16, 12, 2);
  AddFile(QStringLiteral("c.jpg"), 16, 12, 3);
  // The first upload leaves an error line to show later; the second stays open so that the close
  // happens during it.
  scripted[QStringLiteral("upload")] = {Fail(5, "Filetype"), "hold"};
  OpenSignedIn();
  dialog->PhotosetCombo()->setEditText(QStringLiteral("Trip"));
  // The third render waits for the close, so it sees the close at its next poll.
  std::atomic<bool> closed{false};
  test_media::GetHooks().onTask = [&](int, int, AbortTester*) {
    // Lets the first two renders through, so that just the third is held back.
    if (rendersFinished.load() < 2) return;
    const QDeadlineTimer bound(10000);
    while (!closed.load() && !bound.hasExpired()) QThread::msleep(1);
  };
  onRequest = [&](const SeenCall& call) {
    // The request is recorded before this hook runs, so a count of 2 means that the second upload
    // has just arrived.
    if (call.method != QLatin1String("upload") || CallsOf(call.method).size() != 2) return;
    // The close runs from the event loop and not inside the request handler. With the dialog as
    // context the call is dropped if the dialog is gone first. The flag is set after close(), so
    // the waiting render goes on once the dialog has closed.
    QTimer::singleShot(0, dialog.get(), [&] {
      dialog->close();
      closed = true;
    });
  };
  dialog->UploadButton()->click();
  // Waits for the third render as well, so that the checks below look at a batch that has come to
  // rest.
  ASSERT_TRUE(WaitUntil([&] { return closed.load() && rendersFinished.load() == 3; }, 20000));
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
  EXPECT_FALSE(dialog->isVisible());
  // The failed and the held upload; the third image must not be sent after the close.
  EXPECT_EQ(CallsOf(QStringLiteral("upload")).size(), 2);
  EXPECT_TRUE(CallsOf(QStringLiteral("flickr.photosets.create")).isEmpty());
  EXPECT_TRUE(dialog->DoneLabel()->isHidden());
  prompts.AnswerMessage(QMessageBox::Ok);
  // Counted just before the reset, so the one additional prompt is known to come from the dialog's
  // destruction.
  const int promptsBefore = prompts.Calls().size();
  dialog.reset();
  ASSERT_EQ(prompts.Calls().size(), promptsBefore + 1);
  EXPECT_TRUE(prompts.Calls().back().message.text.contains(
      QStringLiteral("Failed to upload photo a.jpg. Filetype")));
  EXPECT_TRUE(FilesUnder(tempParent.path()).isEmpty());
}

}  // namespace
