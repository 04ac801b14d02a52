// The upload dialog's form and sign-in: what it starts with, what it keeps,
// and each way the sign-in goes, against a local fake service. The token
// lives in a store in memory; scheduled steps run on the fake clock.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QImage>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QUrlQuery>
#include <memory>

#include "app/base/base_graphics_application.h"
#include "net/fake_http_server.h"
#include "services/scripted_prompts.h"
#include "services/settings_sandbox.h"
#include "services/test_clock.h"
#include "services/url_capture.h"
#include "share/memory_secret_store.h"
#include "ui/share/to_flickr_dialog.h"
#include "wait/bounded_wait.h"
#include "widgets/widget_test_app.h"

// Googletest finds PrintTo by argument-dependent lookup, so it has to stand in QString's own
// namespace, the global one, and not in the unnamed namespace below. With it a failed comparison
// prints readable text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

const QString kKey = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString kSecret = QStringLiteral("fedcba9876543210");
const QString kToken = QStringLiteral("72157600000000000-0123456789abcdef");
// Differs from kToken so that a test can tell a token issued by the login from one that was
// already in the store.
const QString kNewToken = QStringLiteral("72157600000000001-fedcba9876543210");

QByteArray Ok(const QByteArray& inner) { return "<rsp stat=\"ok\">" + inner + "</rsp>"; }
// The message goes into an XML attribute as it is, so it must not contain quotes, ampersands or
// angle brackets. The dialog shows this text to the user, and tests look for it in the prompts.
QByteArray Fail(int code, const QByteArray& message) {
  return "<rsp stat=\"fail\"><err code=\"" + QByteArray::number(code) + "\" msg=\"" + message +
         "\"/></rsp>";
}

// The REST method a request calls, from its query or its form body.
QString MethodOf(const FakeHttpRequest& request) {
  // The target is only a path and query; parsing it as a URL picks out the query. When that has no
  // method, the body is read as form data, and a request with neither gives an empty string.
  QUrlQuery query(QUrl::fromEncoded(request.target).query(QUrl::FullyEncoded));
  if (!query.hasQueryItem(QStringLiteral("method")))
    query = QUrlQuery(QString::fromUtf8(request.body));
  return query.queryItemValue(QStringLiteral("method"), QUrl::FullyDecoded);
}

// Reads the query alone, unlike MethodOf, so an argument sent in a form body comes back empty.
QString ArgOf(const FakeHttpRequest& request, const QString& name) {
  const QUrlQuery query(QUrl::fromEncoded(request.target).query(QUrl::FullyEncoded));
  return query.queryItemValue(name, QUrl::FullyDecoded);
}

// Sets up one dialog with all its outside contacts replaced: settings, clock, prompts, browser,
// token store and server. A test first arranges stored values, replies and prompt answers, then
// calls Open(), then runs the exchange with RunUntil and looks at the requests, the prompts and
// the dialog.
class DialogAuthTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { WidgetTestApp(); }

  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test goes on to write
    // settings without a valid sandbox.
    ASSERT_TRUE(sandbox_.IsValid());
    // The replies start out as a login that succeeds; a test replaces just the entry it wants to
    // go differently.
    replies_[QStringLiteral("flickr.auth.checkToken")] =
        Ok("<auth><token>" + kToken.toUtf8() +
           "</token><perms>write</perms><user nsid=\"1@N01\" username=\"painter\"/></auth>");
    replies_[QStringLiteral("flickr.auth.getFrob")] = Ok("<frob>frob-1</frob>");
    replies_[QStringLiteral("flickr.auth.getToken")] =
        Ok("<auth><token>" + kNewToken.toUtf8() +
           "</token><perms>write</perms><user nsid=\"2@N01\" username=\"newcomer\" "
           "fullname=\"New Comer\"/></auth>");
    replies_[QStringLiteral("flickr.photosets.getList")] = Ok("<photosets/>");
    // Looks the reply up anew for each request, so an entry changed after SetUp still takes
    // effect. A method without an entry gets an empty success reply.
    server_.SetReplyRule([this](const FakeHttpRequest& request) {
      return FakeHttpReply::Status(200, replies_.value(MethodOf(request), Ok("")));
    });
    ASSERT_TRUE(server_.Start());
  }
  // Members are destroyed in reverse order, so results_ would go before the dialog whose finished
  // signal writes to it. Destroying the dialog here keeps every member it uses alive until it is
  // gone.
  void TearDown() override { dialog_.reset(); }

  // Reads the server's addresses, so the server must have been started. The store pointer is
  // copied at this moment: a test that wants another store must assign store_ before it opens the
  // dialog.
  ToFlickrDeps Deps() {
    ToFlickrDeps deps;
    deps.apiKey = kKey;
    deps.apiSecret = kSecret;
    deps.endpoints.authUrl = server_.Url(QStringLiteral("/services/auth/"));
    deps.endpoints.restUrl = server_.Url(QStringLiteral("/services/rest/"));
    deps.endpoints.uploadUrl = server_.Url(QStringLiteral("/services/"));
    deps.endpoints.uploadHost = QStringLiteral("up.photos.velquor.example");
    deps.endpoints.webUrl = server_.Url(QStringLiteral("/"));
    deps.tokenStore = store_;
    deps.clock = &clock_;
    deps.prompts = &prompts_;
    return deps;
  }
  // The constructor can already ask its first question, so prompt answers must be queued before
  // this call. The finished signal is connected only afterwards, which is enough because a
  // cancelled question ends the dialog on the next clock step and not inside the constructor.
  void Open(const QList<int>& ids = {1}) {
    dialog_ = std::make_unique<ToFlickrDialog>(nullptr, ids, Deps());
    QObject::connect(dialog_.get(), &QDialog::finished, [this](int result) { results_ << result; });
  }

  // Runs the scheduled steps and the network until done holds.
  bool RunUntil(const std::function<bool()>& done) {
    return WaitUntil(
        [&] {
          // Runs the steps that are due now without moving time forward, then asks the condition.
          // Repeating this lets a reply schedule a step and the next pass run it; a step scheduled
          // for later than now would not run.
          clock_.Advance(0);
          return done();
        },
        15000);
  }
  // One entry per request in order of arrival, built anew on each call. Tests use it for order and
  // counts as well as for presence.
  QStringList Methods() const {
    QStringList methods;
    for (const FakeHttpRequest& request : server_.Requests()) methods << MethodOf(request);
    return methods;
  }
  // Ended once, with Rejected.
  bool Rejected() const { return results_ == QList<int>{QDialog::Rejected} && !dialog_->isVisible(); }

  // Declared first so that settings are redirected before the other members are built and stay so
  // until they are destroyed.
  SettingsSandbox sandbox_;
  TestClock clock_;
  ScriptedPrompts prompts_;
  // Catches the address the login opens, so no real browser starts and the test can examine it.
  UrlCapture urls_;
  // Shared with the dialog, so a test sees what the dialog stored or removed, even while it is
  // running.
  std::shared_ptr<MemorySecretStore> store_ = std::make_shared<MemorySecretStore>();
  FakeHttpServer server_;
  QMap<QString, QByteArray> replies_;
  std::unique_ptr<ToFlickrDialog> dialog_;
  // One entry for each time the dialog finishes. Rejected() compares the whole list, so finishing
  // twice fails as well.
  QList<int> results_;
};

TEST_F(DialogAuthTest, FreshSettingsGiveTheDefaultsAndTheQuestion) {
  prompts_.AnswerMessage(QMessageBox::Cancel);
  Open();

  // Already asked when the constructor returns, with no clock step in between.
  ASSERT_EQ(prompts_.Calls().size(), 1);
  const MessageRequest& question = prompts_.Calls()[0].message;
  EXPECT_EQ(question.title, "Authorize for Flickr Access");
  EXPECT_EQ(question.text,
            "You need to authorize this product on Flickr so it can upload your photos.\n"
            "Press OK to launch the authorization or Cancel to go back.");
  EXPECT_EQ(question.buttons, QMessageBox::Ok | QMessageBox::Cancel);
  EXPECT_EQ(question.defaultButton, QMessageBox::NoButton);

  EXPECT_TRUE(dialog_->PublicCheck()->isChecked());
  EXPECT_FALSE(dialog_->FriendsCheck()->isChecked());
  EXPECT_FALSE(dialog_->FamilyCheck()->isChecked());
  EXPECT_TRUE(dialog_->AutoTagCheck()->isChecked());
  EXPECT_EQ(dialog_->SizeCombo()->currentText(), "Medium (640 pixels long)");
  EXPECT_EQ(dialog_->SizeCombo()->currentData().toInt(), 640);
  EXPECT_EQ(dialog_->UserNameLabel()->text(), "Hello      ");
  // Without a sign-in Upload stays disabled, so the default button must be Cancel.
  EXPECT_FALSE(dialog_->UploadButton()->isEnabled());
  EXPECT_TRUE(dialog_->CancelButton()->isDefault());
  EXPECT_FALSE(dialog_->ChangeButton()->isDefault());
  // A child of a hidden window is never visible, so the visibility checks below would pass without
  // meaning anything if the dialog were not shown first.
  dialog_->show();
  EXPECT_FALSE(dialog_->GroupPoolCheck()->isVisible());
  EXPECT_FALSE(dialog_->JoinGroupLabel()->isVisible());
  for (QWidget* row : {static_cast<QWidget*>(dialog_->WaitLabel()), static_cast<QWidget*>(dialog_->PoolLinkLabel()),
                       static_cast<QWidget*>(dialog_->DoneLabel()), static_cast<QWidget*>(dialog_->FlickrLinkLabel()),
                       static_cast<QWidget*>(dialog_->ProgressLabel()), static_cast<QWidget*>(dialog_->ProgressBar())})
    EXPECT_FALSE(row->isVisible());

  // Cancel ends it at the first turn of the loop, with nothing sent.
  EXPECT_TRUE(results_.isEmpty());
  // The refusal has been given but not yet acted on; this step runs the scheduled rejection.
  clock_.Advance(0);
  EXPECT_TRUE(Rejected());
  EXPECT_TRUE(server_.Requests().isEmpty());
}

TEST_F(DialogAuthTest, ChoicesAreKeptOnEveryWayOut) {
  {
    // In a block of its own, so the values are written and the object is gone before the dialog
    // reads them. Each differs from the default, as with Public, which is otherwise on, so a value
    // that was not loaded would show.
    QSettings settings;
    settings.beginGroup("Flickr");
    settings.setValue("Public", false);
    settings.setValue("Family", true);
    settings.setValue("Friends", true);
    settings.setValue("AddToOurGroup", false);
    settings.setValue("AddOurTag", false);
    settings.setValue("resizeIndex", 0);
    // Quotes and a line break check that the tag text survives loading and saving unchanged.
    settings.setValue("tags", "sea \"old pier\"\nline two");
    settings.setValue("Photoset", "Holidays");
  }
  prompts_.AnswerMessage(QMessageBox::Cancel);
  Open();
  EXPECT_FALSE(dialog_->PublicCheck()->isChecked());
  EXPECT_TRUE(dialog_->FamilyCheck()->isChecked());
  EXPECT_EQ(dialog_->SizeCombo()->currentText(), "Original");
  EXPECT_EQ(dialog_->PhotosetCombo()->currentText(), "Holidays");
  clock_.Advance(0);
  ASSERT_TRUE(Rejected());
  // Destroyed before the settings are read, so whatever the dialog saves on its way out has been
  // written by then.
  dialog_.reset();

  QSettings settings;
  settings.beginGroup("Flickr");
  EXPECT_FALSE(settings.value("Public").toBool());
  EXPECT_TRUE(settings.value("Family").toBool());
  EXPECT_TRUE(settings.value("Friends").toBool());
  EXPECT_FALSE(settings.value("AddToOurGroup").toBool());
  EXPECT_FALSE(settings.value("AddOurTag").toBool());
  EXPECT_EQ(settings.value("resizeIndex").toInt(), 0);
  EXPECT_EQ(settings.value("tags").toString(), "sea \"old pier\"\nline two");
  EXPECT_EQ(settings.value("Photoset").toString(), "Holidays");
}

TEST_F(DialogAuthTest, TheLinksLeadToTheServiceSite) {
  prompts_.AnswerMessage(QMessageBox::Cancel);
  ToFlickrDeps deps = Deps();
  deps.groupId = QStringLiteral("12345@N00");
  // Built directly because Open() takes unchanged dependencies and this test needs a group. The
  // end of the dialog is therefore not recorded in results_.
  dialog_ = std::make_unique<ToFlickrDialog>(nullptr, QList<int>{1}, deps);
  const QString web = server_.Url(QStringLiteral("/")).toString();
  EXPECT_TRUE(dialog_->JoinGroupLabel()->text().contains("href=\"" + web + "groups/12345@N00/\""));
  EXPECT_TRUE(dialog_->PoolLinkLabel()->text().contains("href=\"" + web + "groups/12345@N00/pool/\""));
  EXPECT_TRUE(dialog_->FlickrLinkLabel()->text().contains("href=\"" + web + "\""));
  EXPECT_EQ(dialog_->GroupPoolCheck()->text(), "Add to Daubery group pool");
  EXPECT_EQ(dialog_->AutoTagCheck()->toolTip(), "Tag your pictures with \"Daubery\"");
  EXPECT_EQ(dialog_->windowTitle(), "Daubery: Upload to Flickr");
}

TEST_F(DialogAuthTest, UnderTheProgramLookSizesFitAndLinksReadOnTheDarkPanels) {
  qApp->setStyleSheet(LoadApplicationStyleSheet());
  // The style sheet belongs to the whole application, so it is cleared on every way out of the
  // test; otherwise later tests would run with it.
  const auto restore = qScopeGuard([] { qApp->setStyleSheet(QString()); });
  prompts_.AnswerMessage(QMessageBox::Cancel);
  Open();
  // Showing the dialog lays it out, so the combo box has its real width when it is measured.
  dialog_->show();
  QComboBox* size = dialog_->SizeCombo();
  QStyleOptionComboBox option;
  option.initFrom(size);
  option.rect = size->rect();
  // The part of the box that the style leaves for text, without the arrow and frame. Measuring the
  // whole widget would accept items that get cut off.
  const QRect field =
      size->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, size);
  // Each item's text with a character's room to spare: the box draws its
  // text inset from the field.
  const QFontMetrics metrics = size->fontMetrics();
  for (int i = 0; i < size->count(); ++i) {
    EXPECT_GE(field.width(), metrics.horizontalAdvance(size->itemText(i)) + metrics.averageCharWidth())
        << size->itemText(i).toStdString();
  }
  // No pixel of the default link blue, and light link text.
  QLabel* link = dialog_->PoolLinkLabel();
  // This row is hidden in a new dialog, so it has to be shown before its picture is taken.
  link->show();
  const QImage shown = link->grab().toImage().convertToFormat(QImage::Format_RGB32);
  int blue = 0;
  int light = 0;
  for (int y = 0; y < shown.height(); ++y) {
    for (int x = 0; x < shown.width(); ++x) {
      const QColor c = shown.pixelColor(x, y);
      // Pure blue (0, 0, 255) counts, while a pale blue such as (120, 180, 255) does not because
      // its red is above 80.
      if (c.blue() > 180 && c.red() < 80 && c.green() < 80) ++blue;
      // Lightness is the mean of the largest and smallest channel, so a grey of 200 counts and
      // pure blue, at about 127, does not.
      if (c.lightness() > 150) ++light;
    }
  }
  EXPECT_EQ(blue, 0);
  // Also proves that text was drawn at all; an empty picture would meet the blue check too.
  EXPECT_GT(light, 20);
}

TEST_F(DialogAuthTest, ASizeIndexOutOfRangeLeavesNoItemCurrent) {
  // An index beyond the list must neither be clamped to the last item nor crash the form.
  QSettings().setValue("Flickr/resizeIndex", 99);
  prompts_.AnswerMessage(QMessageBox::Cancel);
  Open();
  EXPECT_EQ(dialog_->SizeCombo()->currentIndex(), -1);
}

TEST_F(DialogAuthTest, AStoredWriteTokenSignsInWithoutTheBrowser) {
  // Replaced before Open(), since the dialog takes over the pointer it is given there.
  store_ = std::make_shared<MemorySecretStore>(kToken);
  QSettings().setValue("Flickr/username", "painter");
  Open();
  // With a token in the store the authorisation question is skipped, so no answer is queued.
  EXPECT_TRUE(prompts_.Calls().isEmpty());

  ASSERT_TRUE(RunUntil([&] { return dialog_->UploadButton()->isEnabled(); }));
  EXPECT_TRUE(dialog_->UploadButton()->isDefault());
  EXPECT_EQ(dialog_->UserNameLabel()->text(), "painter");
  // The list of photosets is asked for around the moment Upload comes on, so its request needs a
  // wait of its own.
  ASSERT_TRUE(RunUntil([&] { return Methods().contains("flickr.photosets.getList"); }));
  EXPECT_EQ(Methods().count("flickr.auth.checkToken"), 1);
  // The token check is the first request sent, so index 0 is the one that carries the stored
  // token.
  EXPECT_EQ(ArgOf(server_.Requests()[0], "auth_token"), kToken);
  EXPECT_FALSE(Methods().contains("flickr.auth.getFrob"));
  EXPECT_TRUE(urls_.Urls().isEmpty());
  EXPECT_TRUE(prompts_.Calls().isEmpty());
}

TEST_F(DialogAuthTest, NoImagesKeepUploadDisabledAfterSignIn) {
  store_ = std::make_shared<MemorySecretStore>(kToken);
  Open({});
  // Waiting for the photoset request shows that the sign-in has gone through, so Upload is
  // disabled here for lack of images and not because the reply is still on its way.
  ASSERT_TRUE(RunUntil([&] { return Methods().contains("flickr.photosets.getList"); }));
  EXPECT_FALSE(dialog_->UploadButton()->isEnabled());
}

TEST_F(DialogAuthTest, AReadOnlyTokenOffersAnotherSignIn) {
  store_ = std::make_shared<MemorySecretStore>(kToken);
  QSettings().setValue("Flickr/username", "painter");
  // The service accepts the token but grants reading only. That has to be treated like a failed
  // sign-in, because uploading needs write permission.
  replies_["flickr.auth.checkToken"] = Ok("<auth><perms>read</perms></auth>");
  prompts_.AnswerMessage(QMessageBox::Yes);  // try again
  prompts_.AnswerMessage(QMessageBox::Ok);   // the browser step is done
  Open();

  ASSERT_TRUE(RunUntil([&] { return !urls_.Urls().isEmpty(); }));
  ASSERT_GE(prompts_.Calls().size(), 1);
  EXPECT_EQ(prompts_.Calls()[0].message.text,
            "Failed to authenticate with Flickr.\n\n Message From Flickr: Not authorized to write.\n"
            "Do you want to try again?");
  EXPECT_EQ(prompts_.Calls()[0].message.buttons, QMessageBox::Yes | QMessageBox::No);
  // Agreeing to try again drops the old token and user name before the new login has produced
  // others.
  EXPECT_EQ(store_->Held(), "");
  EXPECT_FALSE(QSettings().contains("Flickr/username"));

  // The signed address: key, permission, frob, then the signature over
  // "api_key…frobfrob-1permswrite" with the dummy secret.
  const QUrl address = urls_.Urls()[0];
  EXPECT_EQ(address.path(), "/services/auth/");
  // Compared as one encoded string, so the order of the parameters counts as well as their values.
  EXPECT_EQ(address.query(QUrl::FullyEncoded),
            "api_key=" + kKey + "&perms=write&frob=frob-1&api_sig=27feacb4aa8c7dfdb9c83b40b9ad49f6");
  EXPECT_FALSE(dialog_->UploadButton()->isEnabled());
}

TEST_F(DialogAuthTest, RefusingAnotherSignInEndsTheDialog) {
  store_ = std::make_shared<MemorySecretStore>(kToken);
  replies_["flickr.auth.checkToken"] = Fail(98, "Invalid auth token");
  // The only question here is whether to try again; with No the dialog must end without opening a
  // login.
  prompts_.AnswerMessage(QMessageBox::No);
  Open();
  ASSERT_TRUE(RunUntil([&] { return Rejected(); }));
  ASSERT_EQ(prompts_.Calls().size(), 1);
  EXPECT_TRUE(prompts_.Calls()[0].message.text.contains("Message From Flickr: Invalid auth token\n"));
  // A refusal forgets nothing.
  EXPECT_EQ(store_->Held(), kToken);
}

// The browser login from a fresh store, and how each of its replies ends.
struct LoginCase {
  // Becomes the last part of the test's name, where googletest allows only letters, digits and
  // underscores.
  const char* name;
  const char* failingMethod;  // its reply is an error; null for none
  const char* boxText;        // the critical box's text; null for none
  int blanks;                 // between "servers." and "Error" in it
};

// Takes over the whole fixture and adds the case as a parameter, so SetUp has filled in the good
// replies before the test body breaks one of them.
class DialogLoginTest : public DialogAuthTest, public ::testing::WithParamInterface<LoginCase> {};

TEST_P(DialogLoginTest, TheLoginEndsAsItsReplySays) {
  const LoginCase& c = GetParam();
  // Only one step fails; the others keep their good reply, so the box must come from the step
  // named in the case.
  if (c.failingMethod) replies_[c.failingMethod] = Fail(105, "Service currently unavailable");
  prompts_.AnswerMessage(QMessageBox::Ok);  // authorise
  prompts_.AnswerMessage(QMessageBox::Ok);  // done in the browser
  Open();

  if (c.boxText) {
    ASSERT_TRUE(RunUntil([&] { return Rejected(); }));
    // The last prompt is taken rather than a fixed index, because the number of boxes before it
    // depends on the failing step: without a frob there is no address to open and no browser step
    // to confirm.
    const PromptRecord& box = prompts_.Calls().back();
    EXPECT_EQ(box.message.icon, QMessageBox::Critical);
    EXPECT_EQ(box.message.title, "Error in Flickr Upload");
    EXPECT_EQ(box.message.text, QString::fromUtf8(c.boxText));
    const QString text = box.message.text;
    // The 8 is the length of "servers.", so this is the position just behind it. Counting the
    // blanks apart from the text comparison gives a readable number when a long run of spaces is
    // off by one.
    const int after = text.indexOf("servers.") + 8;
    EXPECT_EQ(text.indexOf("Error from") - after, c.blanks);
    // Counts writes and does not just look at the held token, so storing a token and removing it
    // again would also fail.
    EXPECT_EQ(store_->writes, 0);
    EXPECT_FALSE(QSettings().contains("Flickr/username"));
    // What follows applies only to the case without a critical box.
    return;
  }
  ASSERT_TRUE(RunUntil([&] { return dialog_->UploadButton()->isEnabled(); }));
  // Stored, then checked before Upload came on.
  EXPECT_EQ(store_->Held(), kNewToken);
  // Only the first three are compared, since the photoset request may or may not have arrived by
  // now.
  EXPECT_EQ(Methods().mid(0, 3),
            QStringList({"flickr.auth.getFrob", "flickr.auth.getToken", "flickr.auth.checkToken"}));
  // Third in the order just checked, so this is the token check, and it must carry the newly
  // issued token.
  EXPECT_EQ(ArgOf(server_.Requests()[2], "auth_token"), kNewToken);
  EXPECT_EQ(dialog_->UserNameLabel()->text(), "newcomer");
  QSettings settings;
  EXPECT_EQ(settings.value("Flickr/username").toString(), "newcomer");
  // The user name may be kept in the settings, the token only in the store.
  EXPECT_FALSE(settings.contains("Flickr/token"));
  EXPECT_EQ(prompts_.Calls()[1].message.text,
            "Press Ok button when you have completed authorization through web browser");
}

INSTANTIATE_TEST_SUITE_P(
    Replies, DialogLoginTest,
    ::testing::Values(
        LoginCase{"good", nullptr, nullptr, 0},
        LoginCase{"frobFails", "flickr.auth.getFrob",
                  "There has been an error connecting to the Flickr servers."
                  "                                                                  "
                  "Error from Flickr : Service currently unavailable.\n Please try again and contact "
                  "support if the problem persists.\n",
                  66},
        LoginCase{"tokenFails", "flickr.auth.getToken",
                  "There has been an error authenticating to the Flickr servers."
                  "                                                                   "
                  "Error from Flickr : Service currently unavailable.\n Please try again and contact "
                  "support if the problem persists.\n",
                  67}),
    [](const ::testing::TestParamInfo<LoginCase>& info) { return std::string(info.param.name); });

TEST_F(DialogAuthTest, ChangeForgetsTheUserAndStartsTheLogin) {
  store_ = std::make_shared<MemorySecretStore>(kToken);
  QSettings().setValue("Flickr/username", "painter");
  Open();
  ASSERT_TRUE(RunUntil([&] { return dialog_->UploadButton()->isEnabled(); }));

  // Queued only now: the sign-in with the stored token asks nothing, and the answer is meant for
  // the login that the click starts.
  prompts_.AnswerMessage(QMessageBox::Ok);
  dialog_->ChangeButton()->click();
  // Checked right after the click with no clock step, so the token and user name are dropped at
  // once and not when the new login completes.
  EXPECT_EQ(store_->Held(), "");
  EXPECT_FALSE(QSettings().contains("Flickr/username"));
  ASSERT_TRUE(RunUntil([&] { return Methods().contains("flickr.auth.getToken"); }));
  EXPECT_EQ(urls_.Urls().size(), 1);
  // Upload was enabled by the first sign-in, and starting another login does not turn it off.
  EXPECT_TRUE(dialog_->UploadButton()->isEnabled());
}

TEST_F(DialogAuthTest, AClearTokenMovesIntoTheStore) {
  // The token starts in the plain settings while the store is empty, so the dialog has to move it.
  QSettings().setValue("Flickr/token", kToken);
  QSettings().setValue("Flickr/username", "painter");
  Open();
  EXPECT_TRUE(prompts_.Calls().isEmpty());
  // No step has been run yet: the move happens while the dialog is being constructed, and early
  // enough that the authorisation question is not asked.
  EXPECT_EQ(store_->Held(), kToken);
  EXPECT_FALSE(QSettings().contains("Flickr/token"));
  EXPECT_EQ(QSettings().value("Flickr/username").toString(), "painter");
  ASSERT_TRUE(RunUntil([&] { return dialog_->UploadButton()->isEnabled(); }));
}

TEST_F(DialogAuthTest, ALongTokenIsSentWhole) {
  // 10240 characters of one digit. The whole string is compared, so a token cut at any length
  // limit on the way would fail.
  const QString longToken = QString(10 * 1024, QLatin1Char('7'));
  store_ = std::make_shared<MemorySecretStore>(longToken);
  Open();
  ASSERT_TRUE(RunUntil([&] { return dialog_->UploadButton()->isEnabled(); }));
  EXPECT_EQ(ArgOf(server_.Requests()[0], "auth_token"), longToken);
}

TEST_F(DialogAuthTest, AStoreThatCannotKeepTheTokenStillSignsIn) {
  prompts_.AnswerMessage(QMessageBox::Ok);
  prompts_.AnswerMessage(QMessageBox::Ok);
  // Makes the store fail before the dialog opens. The token then lasts only as long as the dialog,
  // and the sign-in must still complete with it.
  store_->failWith = SecretStatus::kFailed;
  Open();
  ASSERT_TRUE(RunUntil([&] { return dialog_->UploadButton()->isEnabled(); }));
  // Said once, and the clear settings never get it.
  EXPECT_EQ(prompts_.Calls().back().message.icon, QMessageBox::Warning);
  EXPECT_FALSE(QSettings().contains("Flickr/token"));
  // A failed write must not send the user through the login a second time.
  EXPECT_EQ(Methods().count("flickr.auth.getFrob"), 1);
}

TEST_F(DialogAuthTest, ClosingTheWindowRejects) {
  // A stored token avoids the authorisation question, so the window is closed with a sign-in still
  // open and not after a refused one.
  store_ = std::make_shared<MemorySecretStore>(kToken);
  Open();
  dialog_->show();
  dialog_->close();
  // Holds directly after close() without a clock step, unlike the refused question, whose
  // rejection is scheduled.
  EXPECT_TRUE(Rejected());
  EXPECT_TRUE(dialog_->IsAborted());
}

}  // namespace
