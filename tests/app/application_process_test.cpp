// The start-up, teardown and failure paths of whole processes: the probe
// (the application object with stand-in windows) and the program itself.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "app/main_routine.h"

namespace {

// Two minutes, twice the 60 seconds after which the probe asks itself to quit, so a window that
// nobody closes can still end its process before the test gives up on it.
constexpr int kProcessTimeoutMs = 120000;

// What one finished child left behind. The exit codes -100 (not collected yet) and -200 (crashed
// or killed) lie outside 0 to 255, so neither can pass for a code that the child returned.
struct ProcessRun {
  int exitCode = -100;
  QStringList lines;  // stdout
  QString errors;     // stderr

  // Matches a whole line exactly and gives the first position, or -1 when the line is absent. The
  // order checks rely on that -1 to fail for a missing line.
  int IndexOf(const QString& line) const { return lines.indexOf(line); }
};

// Gives each test its own temporary home and an environment that points the children to it.
// Probe() and Program() differ in the executable and the scenario; both go through Start() and
// Finish().
class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    // Settings, user data and the hand-over lock of the children stay here.
    environment_ = QProcessEnvironment::systemEnvironment();
    // All four variables name the same folder, which also receives the photos from WritePhoto().
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "HOME"})
      environment_.insert(name, home_.path());
    // With the display variables gone, a child has no screen to fall back on when a test takes
    // this platform setting out again, as the no-UI test does.
    environment_.insert("QT_QPA_PLATFORM", "offscreen");
    environment_.remove("DISPLAY");
    environment_.remove("WAYLAND_DISPLAY");
    // The process id and the test name together keep parallel runs apart. Two probes started
    // within one test still share the name, and the hand-over test needs that.
    environment_.insert("DAUBERY_PROBE_NAME",
                        QString("Daubery probe %1 %2")
                            .arg(QCoreApplication::applicationPid())
                            .arg(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  }

  // The fatal assertion requires a void function and leaves only this helper; the calling test
  // goes on.
  static void Start(QProcess& process, const QString& program, const QStringList& arguments,
                    const QProcessEnvironment& environment) {
    // Has to come before start(), which launches the child with the environment set at that
    // moment.
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    ASSERT_TRUE(process.waitForStarted());
  }

  // Waits for the child's end and collects its output. A timeout is recorded as a failure but does
  // not stop the test, so the output gathered so far can still be shown.
  static ProcessRun Finish(QProcess& process) {
    ProcessRun run;
    EXPECT_TRUE(process.waitForFinished(kProcessTimeoutMs)) << "still running";
    // A child that outlives the timeout is killed and waited for, which settles its exit status
    // and leaves no process behind. A killed child counts as crashed and yields -200 below.
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished();
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -200;
    // Empty lines are dropped, so positions in the list count printed lines only.
    run.lines = QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
  }

  // An environment without entries stands for the fixture's own. The parameter is a copy, so
  // adding the scenario leaves environment_ unchanged for later starts.
  ProcessRun Probe(const QString& scenario, const QStringList& arguments = {},
            QProcessEnvironment environment = QProcessEnvironment()) {
    if (environment.isEmpty()) environment = environment_;
    environment.insert("DAUBERY_PROBE_SCENARIO", scenario);
    QProcess process;
    Start(process, DAUBERY_APPLICATION_PROBE, arguments, environment);
    return Finish(process);
  }

  ProcessRun Program(const QStringList& arguments) {
    QProcess process;
    Start(process, DAUBERY_PROGRAM, arguments, environment_);
    return Finish(process);
  }

  // The red values run from 40 to 229, the green ones from 60 to 154, and blue stays below 200, so
  // no channel leaves its byte. The same name written twice replaces the earlier photo.
  QString WritePhoto(const QString& name) {
    QImage photo(64, 48, QImage::Format_RGB888);
    for (int y = 0; y < photo.height(); ++y)
      for (int x = 0; x < photo.width(); ++x)
        photo.setPixel(x, y, qRgb(40 + 3 * x, 60 + 2 * y, (x * y) % 200));
    const QString path = home_.filePath(name);
    EXPECT_TRUE(photo.save(path, "JPEG", 92));
    return path;
  }

  // A file that cannot be opened gives an empty array, which differs from the 32 bytes of a real
  // digest.
  static QByteArray Digest(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
  }

  QTemporaryDir home_;
  QProcessEnvironment environment_;
};

TEST_F(ProcessTest, WindowStartOpensTheFileDialogAndQuitsWhenTheWindowCloses) {
  const ProcessRun run = Probe("window-close");
  EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
  // Only the relative order counts; the probe prints other lines in between. Here the window goes
  // while the loop still runs, whereas window-quit destroys it after the loop.
  const QStringList expected = {
      "adapter add 0",
      "window created, flags 0x0a00d000",
      "window prepared",
      "preset boxes over the window",
      // Opened over the placed window, so it is centred on it.
      "file-open dialog, startup flag 1, window exposed 1",
      "window closed",
      "window destroyed, filter alive",
      "event loop ended 0",
      "catalogue destroyed, filter alive",
      "adapter destroyed, filter gone",
  };
  // Starting at -1 lets the first line stand at position 0. A missing line is found at -1 and
  // fails, and the lines after it are still compared with each other.
  int last = -1;
  for (const QString& line : expected) {
    const int at = run.IndexOf(line);
    EXPECT_GT(at, last) << line.toStdString() << "\n" << run.lines.join('\n').toStdString();
    last = at;
  }
  // No unsaved changes: the stand-alone session ends as accepted.
  EXPECT_TRUE(run.lines.contains("entry Session ExitPath \"OK\""));
  EXPECT_TRUE(run.lines.contains("entry Session LaunchedAs \"Standalone\""));
}

TEST_F(ProcessTest, FilesThatCannotBeReadAreNotFollowedByTheOpenDialog) {
  // Their own message tells the user; an open dialog would stack over it.
  QProcessEnvironment environment = environment_;
  // The probe only looks whether the variable is set, so its value does not matter.
  environment.insert("DAUBERY_PROBE_UNREADABLE", "1");
  // The probe removes the host's images on a zero timer once the window is prepared, and closes
  // the window on a 20 ms timer.
  const ProcessRun run = Probe("window-close", {WritePhoto("unreadable.jpg")}, environment);
  EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
  // Shows that the removal took place; without it, the absence of a dialog would prove nothing.
  EXPECT_GE(run.IndexOf("files unreadable"), 0) << run.lines.join('\n').toStdString();
  for (const QString& line : run.lines)
    EXPECT_FALSE(line.startsWith("file-open dialog")) << run.lines.join('\n').toStdString();
}

TEST_F(ProcessTest, StartUpStylesTheProgramAndKeepsTheToolkitPlugins) {
  // The lines checked here are printed by the probe's constructor, so no window is needed. The
  // high-DPI value is read before the probe renames itself, that is, under the program's own
  // settings name.
  const ProcessRun run = Probe("no-window");
  for (const char* line :
       {"toolkit plug-in folder kept", "program folder first", "style sheet applied",
        "stored high dpi bool off", "icon sizes 4"})
    EXPECT_TRUE(run.lines.contains(line)) << line << "\n" << run.lines.join('\n').toStdString();
}

TEST_F(ProcessTest, TeardownReleasesTheWindowThenTheFilterThenTheAdapter) {
  const ProcessRun run = Probe("window-quit");
  EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
  const int loopEnded = run.IndexOf("event loop ended 0");
  const int window = run.IndexOf("window destroyed, filter alive");
  const int adapter = run.IndexOf("adapter destroyed, filter gone");
  EXPECT_GE(loopEnded, 0);
  // A window line that is missing gives -1 and fails here, because the loop's position is at least
  // 0.
  EXPECT_GT(window, loopEnded);
  EXPECT_GT(adapter, window) << run.lines.join('\n').toStdString();
}

TEST_F(ProcessTest, WithoutAWindowInTheBuildTheProgramSaysSoAndEnds) {
  const ProcessRun run = Probe("no-window");
  // The window asked for cannot run: a script must not see success.
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_TRUE(run.errors.contains("The filter window is not available in this build"))
      << run.errors.toStdString();
  // The exit path is still recorded as accepted although the process reports 2. The probe prints
  // these entries after the application object is destroyed.
  EXPECT_TRUE(run.lines.contains("entry Session ExitPath \"OK\""));
}

TEST_F(ProcessTest, FailuresEscapingTheEventLoopEndWithTheirTextAndMinusOne) {
  struct Case {
    const char* scenario;
    const char* text;
  };
  // The first three throw from a timer inside the event loop, and the probe rethrows what
  // TakeFailure() hands it. The last throws from the constructor, before any loop runs.
  // "throw-other" throws an int, so no handler for std::exception can catch it.
  for (const Case& c : {Case{"throw-runtime", kRuntimeErrorText},
                        Case{"throw-bad-alloc", kOutOfMemoryText},
                        Case{"throw-other", kGeneralFailureText},
                        Case{"oom-at-start", kOutOfMemoryText}}) {
    SCOPED_TRACE(c.scenario);
    const ProcessRun run = Probe(c.scenario);
    // The parent sees only the low eight bits of an exit status, so -1 arrives as 255.
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_TRUE(run.errors.startsWith(QString::fromUtf8(c.text) + "\n")) << run.errors.toStdString();
  }
}

TEST_F(ProcessTest, FailedChecksNameFileAndLineOnStderr) {
  for (const char* scenario : {"assert-gui", "assert-worker"}) {
    SCOPED_TRACE(scenario);
    const ProcessRun run = Probe(scenario);
    // The probe then ends as a run without a window does.
    EXPECT_EQ(run.exitCode, 2);
    // The line number is left open so that edits to the probe do not break the test; the file name
    // must be the one where the check stands.
    EXPECT_TRUE(run.errors.contains(QRegularExpression(
        "Assertion failed on line [0-9]+ in file .*application_probe\\.cpp \\(function")))
        << run.errors.toStdString();
  }
}

TEST_F(ProcessTest, AWorkerCheckDoesNotWaitForABusyGuiThread) {
  // The probe's GUI thread blocks in waitForFinished() with report boxes on and a pickup timeout
  // of 200. If the worker waited for the box without limit, neither thread could go on and
  // Finish() would kill the process.
  const ProcessRun run = Probe("assert-worker-box");
  EXPECT_EQ(run.exitCode, 2);
  // The GUI thread waits for the worker; the worker must not wait for it.
  EXPECT_TRUE(run.lines.contains("worker finished")) << run.lines.join('\n').toStdString();
  EXPECT_TRUE(run.errors.contains("Assertion failed on line")) << run.errors.toStdString();
}

TEST_F(ProcessTest, ASecondStartHandsItsFilesToTheFirst) {
  QProcessEnvironment environment = environment_;
  environment.insert("DAUBERY_PROBE_SCENARIO", "window-wait");
  QProcess first;
  Start(first, DAUBERY_APPLICATION_PROBE, {}, environment);
  QString firstOutput;
  // The second start must wait until the first has its window. Output is gathered across reads
  // because a line may arrive in pieces; waitForReadyRead() gives false on a timeout or when the
  // process ends, which stops the loop.
  while (!firstOutput.contains("window prepared") && first.waitForReadyRead(kProcessTimeoutMs))
    firstOutput += QString::fromUtf8(first.readAllStandardOutput());
  ASSERT_TRUE(firstOutput.contains("window prepared")) << firstOutput.toStdString();

  // The space in the name checks that the path crosses to the other process in one piece.
  const QString photo = WritePhoto("handed over.jpg");
  QProcess second;
  Start(second, DAUBERY_APPLICATION_PROBE, {photo}, environment);
  const ProcessRun secondRun = Finish(second);
  EXPECT_EQ(secondRun.exitCode, 0);
  EXPECT_FALSE(secondRun.lines.join('\n').contains("window created")) << secondRun.errors.toStdString();

  // The waiting probe quits at a later AddFiles() call that brings files, so the hand-over itself
  // ends it.
  ProcessRun firstRun = Finish(first);
  // The text read while waiting is no longer in the process's buffer and is put in front again.
  firstRun.lines = firstOutput.split('\n', Qt::SkipEmptyParts) + firstRun.lines;
  EXPECT_EQ(firstRun.exitCode, 0);
  EXPECT_TRUE(firstRun.lines.contains("file " + photo)) << firstRun.lines.join('\n').toStdString();
}

TEST_F(ProcessTest, ANoUiRunNeedsNoDisplay) {
  QProcessEnvironment environment = environment_;
  // Without this variable and without a display, the program has to pick a platform that needs no
  // screen.
  environment.remove("QT_QPA_PLATFORM");
  const QString photo = WritePhoto("headless.jpg");
  const QByteArray before = Digest(photo);
  const ProcessRun run = Probe("", {"-no-ui", "-s:factory|Oil Paint|Fine Detail", photo}, environment);
  EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
  EXPECT_NE(Digest(photo), before);
}

TEST_F(ProcessTest, CommandLineRunsEndWithTheirExitCodes) {
  struct Case {
    const char* name;
    // "<photo>" and "<other>" stand for fresh JPEG files, "<png>" for a PNG file.
    QStringList arguments;
    int exitCode;
    const char* message;  // on stderr; empty: nothing is asked of it
    bool painted;  // "<photo>", and "<other>" when named
  };
  // In these rows 2 goes with runs that leave the photos untouched, such as a bad preset or a
  // count that does not match. 1 means that some file could not be processed; a good photo beside
  // it is painted all the same.
  const Case cases[] = {
      {"a factory preset", {"-no-ui", "-s:FACTORY|Oil Paint|Fine Detail", "<photo>"}, 0, "", true},
      {"quotes in the preset", {"-no-ui", "-s:\"factory\"|\"Oil Paint\"|\"Fine Detail\"", "<photo>"},
       0, "", true},
      {"one preset per file",
       {"-no-ui", "-s:factory|Oil Paint|Fine Detail", "-s:factory|Pastel|Fine Pastel", "<photo>",
        "<other>"},
       0, "", true},
      {"two presets for three files",
       {"-no-ui", "-s:factory|Oil Paint|Fine Detail", "-s:factory|Pastel|Fine Pastel", "<photo>",
        "<other>", "-f:<other>"},
       2, "2 presets for 3 files", false},
      {"a PNG next to the JPEG", {"-no-ui", "-s:factory|Oil Paint|Fine Detail", "<png>", "<photo>"},
       1, "wrong file format", true},
      {"only a PNG", {"-no-ui", "-s:factory|Oil Paint|Fine Detail", "<png>"}, 1,
       "wrong file format", false},
      {"a preset that does not exist", {"-no-ui", "-s:factory|Oil Paint|No Such", "<photo>"}, 2,
       "Cannot read the factory preset", false},
      {"no preset", {"-no-ui", "<photo>"}, 2, "needs a preset", false},
      {"a preset of two fields", {"-no-ui", "-s:factory|Fine Detail", "<photo>"}, 2,
       "is not of the form", false},
      {"a missing file by -f:", {"-no-ui", "-s:factory|Oil Paint|Fine Detail", "-f:/no/such.jpg",
        "<photo>"}, 1, "/no/such.jpg", true},
      {"an unknown path", {"-no-ui", "-s:factory|Oil Paint|Fine Detail", "/no/such/path.jpg"}, 1,
       "'/no/such/path.jpg': There is no such file.", false},
      {"an unknown path beside a photo",
       {"-no-ui", "-s:factory|Oil Paint|Fine Detail", "/no/such/path.jpg", "<photo>"}, 1,
       "/no/such/path.jpg", true},
      {"an engine without its plug-in", {"-server:abc", "-clientpid:42"}, 2, "Cannot open NamedMutex",
       false},
      {"a malformed process id", {"-server:abc", "-clientpid:x"}, 2, "-clientpid:", false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString photo = WritePhoto(QString("photo %1.jpg").arg(n));
    const QString other = WritePhoto(QString("other %1.jpg").arg(n));
    // The number advances at its last use, so the three files of a case share it and the next case
    // gets files that no earlier run has painted.
    const QString png = home_.filePath(QString("picture %1.png").arg(n++));
    ASSERT_TRUE(QImage(8, 8, QImage::Format_RGB888).save(png));
    const QByteArray before = Digest(photo);
    const QByteArray otherBefore = Digest(other);
    const QByteArray pngBefore = Digest(png);
    QStringList arguments = c.arguments;
    // Replaces inside each argument too, so "-f:<other>" becomes "-f:" followed by the path.
    arguments.replaceInStrings("<photo>", photo);
    arguments.replaceInStrings("<other>", other);
    arguments.replaceInStrings("<png>", png);
    const ProcessRun run = Program(arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains(QString::fromUtf8(c.message))) << run.errors.toStdString();
    // Works both ways: a painted photo must have changed, and a refused run must leave it byte for
    // byte as it was.
    EXPECT_EQ(Digest(photo) != before, c.painted);
    // Asks the table row, since the placeholder has been replaced in the copied arguments.
    if (c.arguments.contains("<other>")) {
      EXPECT_EQ(Digest(other) != otherBefore, c.painted);
    }
    EXPECT_EQ(Digest(png), pngBefore);
  }
}

}  // namespace
