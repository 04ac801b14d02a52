// The program's dialogs on a filter window: the consent question 200 ms
// after the window, asked once, and the machine report 500 ms after the
// window of a consenting user's next start. Offscreen, on the test clock,
// with the settings sandbox and a fake machine.
#include "ui/preferences/window_dialogs_impl.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <memory>

#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "net/client_id_sandbox.h"
#include "reports/analytics.h"
#include "services/fake_screen_info.h"
#include "services/settings_sandbox.h"
#include "services/test_clock.h"
#include "ui/preferences/consent_dialog.h"
#include "ui/window/modal_dialog_runner.h"
#include "window/test_filter_window.h"
#include "window/window_test_application.h"

namespace {

// kPlatformClose closes the dialog without pressing either button. kNone gives no answer at all,
// for the test that destroys the window while the question is open.
enum class Answer { kAccept, kDecline, kPlatformClose, kNone };

// Answers the consent question as the test says, without a modal loop.
class ConsentAnswers : public IModalDialogRunner {
 public:
  // Installs itself and keeps the runner it replaces, which the destructor puts back. Instances
  // therefore have to end in reverse order of creation, as locals in a test or a loop body do.
  explicit ConsentAnswers(Answer answer) : answer_(answer), previous_(SetCurrentModalDialogRunner(this)) {}
  ~ConsentAnswers() override { SetCurrentModalDialogRunner(previous_); }

  QStringList classes;
  QList<QWidget*> parents;
  // Runs while the question is open, before the answer.
  std::function<void()> whileOpen;

  // Class and parent are noted before the cast, so a dialog of another type also shows up in the
  // lists and is answered with Rejected. The consent dialog is shown without blocking and its own
  // buttons are clicked, so the answer takes the same path as a user's click.
  int Run(QDialog& dialog) override {
    classes << dialog.metaObject()->className();
    parents << dialog.parentWidget();
    auto* consent = qobject_cast<ConsentDialog*>(&dialog);
    if (!consent) return QDialog::Rejected;
    dialog.show();
    // whileOpen may delete the window and the dialog with it. The QPointer turns null in that
    // case, and returning at once keeps the switch below from using a dangling consent pointer.
    QPointer<QDialog> alive(&dialog);
    if (whileOpen) whileOpen();
    if (!alive) return QDialog::Rejected;
    switch (answer_) {
      case Answer::kAccept: consent->AcceptButton()->click(); break;
      case Answer::kDecline: consent->DeclineButton()->click(); break;
      case Answer::kPlatformClose: consent->close(); break;
      case Answer::kNone: break;
    }
    return dialog.result();
  }

 private:
  Answer answer_;
  IModalDialogRunner* previous_;
};

class WindowDialogsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { WindowTestApp(); }

  void SetUp() override {
    ASSERT_TRUE(sandbox_.IsValid() && clientId_.IsValid());
    host_.AddImage(Image<unsigned char>(PixelFormat::RGB(), Rect(0, 0, 8, 8)));
    general_ = CreateGeneralFilter(&host_, 0);
    ASSERT_NE(general_, nullptr);
    Analytics::Instance().Reset();
    MachineProbes probes;
    // Both roots are paths inside the sandbox that nothing here creates, so the report does not
    // depend on the /proc and /sys of the machine running the tests.
    probes.procRoot = sandbox_.Folder() + QStringLiteral("/no-proc");
    probes.sysRoot = sandbox_.Folder() + QStringLiteral("/no-sys");
    // 8 GiB, that is 8 * 2^30 = 8589934592 bytes. The cast comes before the shift because the
    // result does not fit a 32-bit int.
    probes.totalMemoryBytes = [] { return uint64_t(8) << 30; };
    probes.openClAvailable = [] { return false; };
    dialogs_.SetMachineProbes(probes);
    dialogs_.SetConsentLanguages({QStringLiteral("en-US")});
  }
  // The window goes first, while the filter and the dialogs it was given still exist. GoogleTest
  // runs TearDown even after a fatal failure in SetUp, so general_ may still be null here.
  void TearDown() override {
    window_.reset();
    if (general_) DestroyGeneralFilter(general_);
    Analytics::Instance().Reset();
  }

  // A start of the program: a new window with the program's dialogs.
  void StartWindow() {
    // The new window is built before the assignment destroys the old one, so on a second start
    // both exist for a moment. dialogs_ is the same object for each start; what carries over
    // between starts is in it, in the settings and in Analytics.
    window_ = std::make_unique<TestFilterWindow>();
    window_->SetDialogs(&dialogs_);
  }
  static bool MachineReported() { return !Analytics::Instance().Values("PCSpecs", "OS").isEmpty(); }
  static QVariant Stored(const char* key) { return QSettings().value(QStringLiteral("FilterDialog/") + key); }

  // Pending files: written into the reports folder as a report would be.
  static QStringList WritePendingReports(const QStringList& names) {
    const QString folder = Analytics::Instance().ReportsFolder();
    QDir().mkpath(folder);
    for (const QString& name : names) {
      QFile file(folder + QLatin1Char('/') + name);
      if (!file.open(QIODevice::WriteOnly)) ADD_FAILURE() << name.toStdString();
      file.write("e30=");
    }
    return QDir(folder).entryList(QDir::Files, QDir::Name);
  }
  static QStringList FilesInReportsFolder() {
    return QDir(Analytics::Instance().ReportsFolder()).entryList(QDir::Files, QDir::Name);
  }

  // Members are destroyed in reverse order, so the window and the dialogs go before the host, the
  // clock and the sandboxes declared ahead of them.
  SettingsSandbox sandbox_;
  ClientIdSandbox clientId_;
  TestClock clock_;
  FakeScreenInfo screens_;
  InMemoryHostAdapter host_;
  // Owned by the fixture through CreateGeneralFilter and DestroyGeneralFilter, hence a raw pointer
  // that TearDown has to hand back.
  IGeneralFilter* general_ = nullptr;
  ProgramWindowDialogs dialogs_;
  std::unique_ptr<TestFilterWindow> window_;
};

TEST_F(WindowDialogsTest, AcceptStoresTrueAndTheNextStartRecordsTheMachine500MsAfterTheWindow) {
  ConsentAnswers answers(Answer::kAccept);
  StartWindow();
  // Steps of 199 and 1 pin the delay to exactly 200 ms: nothing may be asked on the first, and the
  // question must have come on the second.
  clock_.Advance(199);
  EXPECT_TRUE(answers.classes.isEmpty());
  clock_.Advance(1);
  EXPECT_EQ(answers.classes, QStringList{"ConsentDialog"});
  EXPECT_EQ(answers.parents, QList<QWidget*>{window_.get()});
  EXPECT_EQ(Stored("AnalyticsEnabled"), QVariant(true));
  clock_.Advance(10000);
  EXPECT_FALSE(MachineReported()) << "reports follow from the next start";

  StartWindow();
  // Taken before the clock moves, so that the stored time can be compared with this moment plus
  // 499 + 1 = 500 ms.
  const QDateTime windowMade = clock_.LocalDateTime();
  clock_.Advance(499);
  EXPECT_FALSE(MachineReported());
  clock_.Advance(1);
  EXPECT_TRUE(MachineReported());
  EXPECT_EQ(answers.classes.size(), 1) << "asked once";
  // A report file of its own, with nothing but the machine in it.
  ASSERT_FALSE(Analytics::Instance().SessionReports().isEmpty());
  for (const AnalyticsEntry& entry : Analytics::Instance().SessionReports().last())
    EXPECT_EQ(entry.kind, QStringLiteral("PCSpecs"));
  // One file for each session report: the machine report is not merged into another file.
  EXPECT_EQ(FilesInReportsFolder().size(), Analytics::Instance().SessionReports().size());
  EXPECT_EQ(Stored("LastTimeMachineSpecsSent").toDateTime(), windowMade.addMSecs(500));
  EXPECT_EQ(Stored("MachineSpecVersion"), QVariant(1));

  // A third start within six months records nothing more.
  Analytics::Instance().Reset();
  // Reset has dropped the recorded values, so MachineReported now tells of this start alone. The
  // stored time of the last report is only 10 seconds old when the check is made, far inside the
  // six months.
  StartWindow();
  clock_.Advance(10000);
  EXPECT_FALSE(MachineReported());
}

TEST_F(WindowDialogsTest, DeclineOrAPlatformCloseStoresFalseAndStopsReporting) {
  for (Answer answer : {Answer::kDecline, Answer::kPlatformClose}) {
    SCOPED_TRACE(int(answer));
    // Forgetting the stored answer and resetting Analytics makes each turn start as a user who has
    // not been asked. Without this the second turn would find the first turn's answer and no
    // question would appear.
    QSettings().remove(QStringLiteral("FilterDialog/AnalyticsEnabled"));
    Analytics::Instance().Reset();
    ASSERT_TRUE(Analytics::Instance().CanWriteReports());
    // Three files go in and notes.log has to survive, which shows that declining deletes report
    // files and does not simply empty the folder.
    ASSERT_EQ(WritePendingReports({"12.txt", "345.txt", "notes.log"}).size(), 3);
    ConsentAnswers answers(answer);
    StartWindow();
    clock_.Advance(200);
    EXPECT_EQ(answers.classes, QStringList{"ConsentDialog"});
    EXPECT_EQ(Stored("AnalyticsEnabled"), QVariant(false));
    EXPECT_FALSE(Analytics::Instance().CanWriteReports());
    EXPECT_EQ(FilesInReportsFolder(), QStringList{"notes.log"}) << "pending reports deleted";
    QFile::remove(Analytics::Instance().ReportsFolder() + QStringLiteral("/notes.log"));

    // Never asked again, and no machine report either.
    StartWindow();
    clock_.Advance(10000);
    EXPECT_EQ(answers.classes.size(), 1);
    EXPECT_FALSE(MachineReported());
  }
}

TEST_F(WindowDialogsTest, AWindowDestroyedWhileItAsksTakesTheQuestionWithItAsADecline) {
  ConsentAnswers answers(Answer::kNone);
  // Runs inside ConsentAnswers::Run, with the question on screen. Destroying the window deletes
  // its child dialog, Run answers Rejected without clicking anything, and that result must be
  // stored as false just like a press on Decline.
  answers.whileOpen = [this] { window_.reset(); };
  StartWindow();
  clock_.Advance(200);
  EXPECT_EQ(answers.classes, QStringList{"ConsentDialog"});
  EXPECT_EQ(window_, nullptr);
  EXPECT_EQ(Stored("AnalyticsEnabled"), QVariant(false));
}

}  // namespace
