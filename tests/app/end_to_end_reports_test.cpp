// The usage reports of the real program: a client id in a factory folder of
// the test's own, the report server at the in-process fake. A command-line
// render leaves one report per image and the session's; a user who
// declined leaves none; a consenting user's pending reports reach the
// server and are gone when the program ends.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "app/end_to_end_support.h"
#include "net/fake_http_server.h"
#include "wait/bounded_wait.h"
#include "widgets/widget_test_app.h"

namespace end_to_end {
namespace {

// Tests build a ReportingProgram, set consent or display on it, call Run, and then judge three
// things: how the process ended, which report files remain in the sandbox, and what the server in
// this process recorded. Settings and environment reach the program only through a file and its
// start-up variables, so both have to be in place before Run. The consent key has three states
// that matter here: absent, false and true. Decoding report files is needed only where a test
// looks inside them; the upload test compares raw request bodies instead.
constexpr char kClientId[] = "{6F9619FF-8B86-D011-B42D-00C04FC964FF}";

// kind -> field -> values of one report file.
using ReportEntries = QMap<QString, QMap<QString, QStringList>>;

// A file holding {"Session":{"entries":{"FinalRender":{"Result":["0"]}}}} in base64 becomes
// entries["FinalRender"]["Result"] == {"0"}. Bytes that do not decode give an empty map, not a
// failure, because Qt's JSON accessors return empty objects. A value that is not a JSON string
// arrives as an empty string, and a field with an empty array is left out.
ReportEntries DecodeReport(const QByteArray& base64) {
  ReportEntries entries;
  const QJsonObject session = QJsonDocument::fromJson(QByteArray::fromBase64(base64))
                                  .object()
                                  .value(QStringLiteral("Session"))
                                  .toObject();
  const QJsonObject kinds = session.value(QStringLiteral("entries")).toObject();
  for (auto kind = kinds.begin(); kind != kinds.end(); ++kind) {
    const QJsonObject fields = kind.value().toObject();
    for (auto field = fields.begin(); field != fields.end(); ++field)
      for (const QJsonValue& value : field.value().toArray())
        entries[kind.key()][field.key()] << value.toString();
  }
  return entries;
}

// The program's sandbox with a factory folder whose client-id file the
// program reads, and its settings and reports folder.
class ReportingProgram {
 public:
  // A constructor cannot use gtest's fatal assertions, so every step is folded into valid_ and
  // each test asserts IsValid() first. The && chain stops at the first failure, and the server is
  // then not started either.
  ReportingProgram() {
    WidgetTestApp();
    const QDir maker(factory_.filePath(QStringLiteral("Velquor")));
    // The data folder is linked, not copied, so the client-id file can sit beside it in a folder
    // the test owns without touching the real data. Removing the temporary folder deletes the link
    // and leaves its target.
    valid_ = sandbox_.IsValid() && factory_.isValid() && QDir().mkpath(maker.path()) &&
             QFile::link(QStringLiteral(DAUBERY_DATA_FOLDER), maker.filePath(QStringLiteral("Daubery 4")));
    QFile id(maker.filePath(QStringLiteral("EntityResolver.guid")));
    valid_ = valid_ && id.open(QIODevice::WriteOnly) && id.write(kClientId) > 0;
    valid_ = valid_ && server_.Start();
    QSettings settings = Settings();
    // Both keys get the fake's address, so reading either one leads to this process. The values
    // are on disk once the local QSettings is destroyed at the end of the constructor.
    settings.setValue(QStringLiteral("ReportServerUrl"), server_.Url().toString());
    settings.setValue(QStringLiteral("TestReportServerUrl"), server_.Url().toString());
  }

  bool IsValid() const { return valid_; }
  FakeHttpServer& Server() { return server_; }
  ProgramSandbox& Sandbox() { return sandbox_; }

  // Opens the program's file by its path, since the default QSettings location would be that of
  // the test process. Each call makes a new object, which writes its changes when it is destroyed.
  QSettings Settings() const {
    return QSettings(sandbox_.Home() + QStringLiteral("/config/Velquor/Daubery 4.conf"), QSettings::IniFormat);
  }
  // The next runs go to an X display.
  void SetOnDisplay(bool onDisplay) { onDisplay_ = onDisplay; }
  // Until this is called the key does not exist, which is a state of its own: the first test
  // depends on it. The change is on disk when the method returns, so call it before Run.
  void SetConsent(bool consent) {
    QSettings settings = Settings();
    settings.setValue(QStringLiteral("FilterDialog/AnalyticsEnabled"), consent);
  }
  QString ReportsFolder() const { return sandbox_.Home() + QStringLiteral("/data/Velquor/Daubery 4/reports"); }
  // A folder that was never created gives an empty list, the same as one without reports.
  QStringList ReportFiles() const {
    return QDir(ReportsFolder()).entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
  }
  // A file that cannot be opened is dropped without a message, so callers notice it only through a
  // count that is too low.
  QList<ReportEntries> Reports() const {
    QList<ReportEntries> reports;
    for (const QString& name : ReportFiles()) {
      QFile file(ReportsFolder() + QLatin1Char('/') + name);
      if (file.open(QIODevice::ReadOnly)) reports << DecodeReport(file.readAll());
    }
    return reports;
  }

  QProcessEnvironment Environment() const {
    QProcessEnvironment environment = sandbox_.HeadlessEnvironment();
    // On an X display, libdbus and platform plug-ins unloaded at exit keep
    // allocations the leak checker cannot name; the headless runs check
    // the program's own.
    if (onDisplay_) {
      // Sanitizer options are separated by colons and a later one wins, so "a=1" becomes
      // "a=1:detect_leaks=0" and whatever the sandbox had set is kept.
      QString options = environment.value(QStringLiteral("ASAN_OPTIONS"));
      if (!options.isEmpty()) options += QLatin1Char(':');
      environment.insert(QStringLiteral("ASAN_OPTIONS"), options + QStringLiteral("detect_leaks=0"));
    }
    // The path goes through the link, so the folder above it is the test's own, the one holding
    // the client-id file.
    environment.insert(QStringLiteral("DAUBERY_DATA_DIR"),
                       factory_.filePath(QStringLiteral("Velquor/Daubery 4")));
    return environment;
  }

  // Runs the program to its end while this process serves the fake server.
  ProgramRun Run(const QString& program, const QStringList& arguments, int boundMs = 120000,
                 const std::function<void(QProcess&)>& whileRunning = {}) {
    QProcess process;
    process.setProcessEnvironment(Environment());
    process.setWorkingDirectory(sandbox_.Home());
    process.start(program, arguments);
    ProgramRun run;
    if (!process.waitForStarted(30000)) return run;
    // Runs before the bounded wait begins, so time spent in the callback is not counted against
    // boundMs.
    if (whileRunning) whileRunning(process);
    // The state is polled through WaitUntil because QProcess::waitForFinished would block this
    // thread without running the event loop the fake server needs to answer.
    return CollectRun(process,
                      WaitUntil([&] { return process.state() == QProcess::NotRunning; }, boundMs));
  }

 private:
  ProgramSandbox sandbox_;
  QTemporaryDir factory_;
  FakeHttpServer server_;
  bool valid_ = false;
  bool onDisplay_ = false;
};

TEST(ReportsEndToEnd, ACommandLineRenderReportsEachImageAndTheSessionWithoutSending) {
  ReportingProgram program;
  QTemporaryDir photos;
  ASSERT_TRUE(program.IsValid() && photos.isValid());
  const QStringList files{photos.filePath(QStringLiteral("a.jpg")), photos.filePath(QStringLiteral("b.jpg"))};
  for (const QString& file : files) ASSERT_TRUE(CopySampleJpeg(file));

  const ProgramRun run = program.Run(QStringLiteral(DAUBERY_EXECUTABLE),
                                     QStringList{"-no-ui", FactoryPresetArgument(kPaintingMedia[0])} + files);
  ASSERT_TRUE(run.finished && !run.crashed) << run.Describe();
  EXPECT_EQ(run.exitCode, 0) << run.Describe();

  int renders = 0, sessions = 0;
  for (const ReportEntries& report : program.Reports()) {
    if (report.contains(QStringLiteral("FinalRender"))) {
      ++renders;
      // Exactly one kind per render file, so the count of renders below is also a count of files,
      // and a render merged into the session's report would fail here.
      EXPECT_EQ(report.keys(), QStringList{"FinalRender"}) << "a report of its own";
      const QMap<QString, QStringList>& render = report.value(QStringLiteral("FinalRender"));
      EXPECT_EQ(render.value(QStringLiteral("Result")), QStringList{"0"});
      EXPECT_EQ(render.value(QStringLiteral("FilterUsed")), QStringList{"Paint"});
      EXPECT_EQ(render.value(QStringLiteral("Area")),
                QStringList{QStringLiteral("%1x%2").arg(kFixtureWidth).arg(kFixtureHeight)});
    }
    if (report.contains(QStringLiteral("Session"))) {
      ++sessions;
      const QMap<QString, QStringList>& session = report.value(QStringLiteral("Session"));
      EXPECT_FALSE(session.value(QStringLiteral("LaunchedAs")).isEmpty());
      EXPECT_FALSE(session.value(QStringLiteral("ExitPath")).isEmpty());
    }
  }
  // Exact counts: two photos give two render reports, and one run gives one session. A file that
  // failed to decode would be counted in neither.
  EXPECT_EQ(renders, 2);
  EXPECT_EQ(sessions, 1);
  // Consent was never given: written, not sent.
  EXPECT_EQ(program.Server().ConnectionCount(), 0);
}

TEST(ReportsEndToEnd, AUserWhoDeclinedLeavesNoReportFile) {
  ReportingProgram program;
  QTemporaryDir photos;
  ASSERT_TRUE(program.IsValid() && photos.isValid());
  program.SetConsent(false);
  ASSERT_TRUE(CopySampleJpeg(photos.filePath(QStringLiteral("a.jpg"))));

  const ProgramRun run = program.Run(QStringLiteral(DAUBERY_EXECUTABLE),
                                     {"-no-ui", FactoryPresetArgument(kPaintingMedia[0]), photos.filePath("a.jpg")});
  ASSERT_TRUE(run.finished && !run.crashed) << run.Describe();
  EXPECT_EQ(run.exitCode, 0) << run.Describe();
  // The same kind of render with the key absent does write reports, so an empty list here is the
  // effect of the stored refusal.
  EXPECT_TRUE(program.ReportFiles().isEmpty());
  EXPECT_EQ(program.Server().ConnectionCount(), 0);
}

// The window on a display of its own: the pending reports go up while it
// is open, and Escape ends the program, whose last report goes up too.
TEST(ReportsEndToEnd, AConsentingUsersPendingReportsReachTheServerAndAreGone) {
  const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
  const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
  if (xvfbRun.isEmpty() || xdotool.isEmpty()) GTEST_SKIP() << "needs xvfb-run and xdotool";
  ReportingProgram program;
  QTemporaryDir photos;
  ASSERT_TRUE(program.IsValid() && photos.isValid());
  program.SetConsent(true);
  program.SetOnDisplay(true);
  ASSERT_TRUE(CopySampleJpeg(photos.filePath(QStringLiteral("a.jpg"))));
  ASSERT_TRUE(QDir().mkpath(program.ReportsFolder()));
  const QList<QByteArray> pending{"eyJhIjoiMSJ9", "eyJiIjoiMiJ9", "eyJjIjoiMyJ9"};
  for (int i = 0; i < pending.size(); ++i) {
    // Names run from 100.txt to 102.txt and match the filter in ReportFiles(), so the final check
    // for an empty folder covers them.
    QFile file(program.ReportsFolder() + QStringLiteral("/%1.txt").arg(100 + i));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(pending[i]) == pending[i].size());
  }

  // The script waits for the window, then for a line on its input before
  // it presses Escape in it.
  const QString script = QLatin1String(kWindowScriptFunctions) + QStringLiteral(
      "\"$0\" \"$1\" & app=$!\n"
      "window=$(find_window 'Daubery 4 \\|')\n"
      "read -r go\n"
      "press \"$window\" Escape\n"
      "wait \"$app\"\n");
  QElapsedTimer sinceEscape;
  // After the script, sh takes the executable as $0 and the photo as $1. The script's last command
  // waits for the program, so the exit code that comes back through xvfb-run is the program's own.
  const ProgramRun run = program.Run(
      xvfbRun,
      ProgramSandbox::VirtualDisplayOptions() + QStringList{"-s", "-screen 0 1600x1000x24", "sh", "-c", script,
                                                             QStringLiteral(DAUBERY_EXECUTABLE),
                                                             photos.filePath("a.jpg")},
      60000, [&](QProcess& process) {
        const auto posted = [&] { return program.Server().RequestsOf("POST").size() >= pending.size(); };
        // EXPECT, not ASSERT: a fatal failure would leave this callback before the line is
        // written, and the script would stay blocked in its read.
        EXPECT_TRUE(WaitUntil(posted, 60000)) << "posts seen: " << program.Server().RequestsOf("POST").size();
        // Started just before the line that releases the script, so finding the window and the
        // first uploads are not measured.
        sinceEscape.start();
        process.write("go\n");
        process.closeWriteChannel();
      });
  ASSERT_TRUE(run.finished && !run.crashed) << run.Describe();
  EXPECT_EQ(run.exitCode, 0) << run.Describe();
  // The time runs until Run() has collected the process, so the 7000 ms also have to cover the key
  // press and the display's shutdown.
  EXPECT_LT(sinceEscape.elapsed(), 5000 + 2000) << "the wait for uploads at quit has a bound";

  const QList<FakeHttpRequest> probes = program.Server().RequestsOf("GET");
  ASSERT_FALSE(probes.isEmpty());
  QList<QByteArray> bodies;
  for (const FakeHttpRequest& post : program.Server().RequestsOf("POST")) {
    // Every upload must come after the first GET. The assertion above keeps first() from being
    // called on an empty list.
    EXPECT_GT(post.index, probes.first().index) << "probed first";
    EXPECT_EQ(post.Header("Content-Type"), QByteArray("text/plain"));
    bodies << post.body;
  }
  // Looks for each pending body instead of comparing whole lists, since the program's own report
  // is posted as well.
  for (const QByteArray& body : pending) EXPECT_TRUE(bodies.contains(body)) << body.toStdString();
  EXPECT_TRUE(program.ReportFiles().isEmpty()) << program.ReportFiles().join(' ').toStdString();
}

}  // namespace
}  // namespace end_to_end
