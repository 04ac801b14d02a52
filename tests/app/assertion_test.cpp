/*
 * Checks how a failed KW_ASSERT travels through the handler registry to stderr and, when the
 * application object has a box slot, to a question answered on the GUI thread. Handler, enabled
 * flag, box mode, pickup timeout and the stop after a No are process-wide, so the fixture puts
 * them back after each test. Reports are raised on the test thread, which acts as the GUI thread,
 * or on a worker, while descriptor 2 is captured into a temporary file.
 */
#include "app/assertion.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// Redirects file descriptor 2 into a temporary file while alive.
class StderrCapture {
 public:
  StderrCapture() {
    // The flush sends text buffered earlier to the real stderr, so it cannot be counted as part of
    // the capture.
    std::fflush(stderr);
    saved_ = dup(2);
    file_ = std::tmpfile();
    dup2(fileno(file_), 2);
  }
  ~StderrCapture() {
    // A negative saved_ means Take already ran. Otherwise a test may leave the scope without
    // reading the text, and stderr still comes back.
    if (saved_ >= 0) Take();
  }
  // Restores stderr and returns what was written since construction. It closes both the saved
  // descriptor and the file, so it may run at most once per object.
  std::string Take() {
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    saved_ = -1;
    std::string text;
    // The file position is shared with the redirected descriptor and stands after the written
    // text, so reading has to start over from the front.
    std::rewind(file_);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0) text.append(buffer, n);
    std::fclose(file_);
    return text;
  }

 private:
  int saved_ = -1;
  FILE* file_ = nullptr;
};

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  // The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
  // twice in "aaa".
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

std::string ReportText(unsigned line) {
  return "Assertion failed on line " + std::to_string(line) + " in file " + __FILE__;
}

// Reports one failed check from the calling thread; returns its line.
unsigned FailCheck() {
  const bool holds = false;
  // The value must be the line of KW_ASSERT, which therefore has to follow directly: anything put
  // between the two makes the returned line wrong.
  const unsigned line = __LINE__ + 1;
  KW_ASSERT(holds);
  return line;
}

// Stands in for the application object: answers boxes without showing any.
class BoxApplication : public QCoreApplication {
  Q_OBJECT
 public:
  BoxApplication(int& argc, char** argv) : QCoreApplication(argc, argv) {}

  struct Box {
    QString file;
    uint line;
    QString function;
    bool onGuiThread;
  };
  QList<Box> boxes;
  int answer = kAssertionAnswerYes;

 public slots:
  void KWAssertFailed(QString fileName, uint lineNumber, QString function, void* result) {
    // The thread comparison records whether the slot ran on the thread this object lives on. The
    // result pointer must lead to an int that is still alive, since the answer is written straight
    // into it.
    boxes.append({fileName, lineNumber, function, QThread::currentThread() == thread()});
    *static_cast<int*>(result) = answer;
  }
};

// QCoreApplication keeps references to argc and argv, so both must outlive the application objects
// built from them.
int gArgc = 1;
char gArg0[] = "app_tests";
char* gArgv[] = {gArg0, nullptr};

class AssertionTest : public ::testing::Test {
 protected:
  void SetUp() override { AssertionHandlerRegistry::Instance().SetHandler(&QtAssertionHandler); }
  void TearDown() override {
    app_.reset();
    AssertionHandlerRegistry::Instance().SetHandler(&DefaultAssertionHandler);
    AssertionHandlerRegistry::Instance().SetEnabled(true);
    SetAssertionBoxMode(AssertionBoxMode::kAutomatic);
    SetAssertionPickupTimeout(2000);
    ResumeAssertionBoxes();
  }

  BoxApplication& MakeBoxApplication() {
    app_ = std::make_unique<BoxApplication>(gArgc, gArgv);
    return static_cast<BoxApplication&>(*app_);
  }
  void MakePlainApplication() { app_ = std::make_unique<QCoreApplication>(gArgc, gArgv); }

  // Runs FailCheck on a worker while this thread serves events.
  unsigned FailOnWorkerWhileServing() {
    unsigned line = 0;
    std::unique_ptr<QThread> worker(QThread::create([&line] { line = FailCheck(); }));
    QEventLoop loop;
    // The worker emits finished, so quit arrives as a queued event of loop. Connecting before
    // start means that it cannot be missed.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    EXPECT_TRUE(worker->wait(30000));
    return line;
  }

  std::unique_ptr<QCoreApplication> app_;
};

TEST_F(AssertionTest, RegistryCallsTheHandlerWithTheReportWhileEnabled) {
  struct Seen {
    std::string file;
    unsigned line = 0;
    std::string function;
    int* result = nullptr;
    int calls = 0;
  } seen;
  AssertionHandlerRegistry::Instance().SetHandler(
      [&seen](const char* file, unsigned line, const char* function, int* result) {
        // The old seen.calls is read before the assignment replaces the whole struct, so the count
        // goes on while the other fields show the latest call.
        seen = {file, line, function, result, seen.calls + 1};
      });
  int answer = 0;
  AssertionHandlerRegistry::Instance().Report("a.cpp", 12, "f()", &answer);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.file, "a.cpp");
  EXPECT_EQ(seen.line, 12u);
  EXPECT_EQ(seen.function, "f()");
  EXPECT_EQ(seen.result, &answer);

  AssertionHandlerRegistry::Instance().SetEnabled(false);
  AssertionHandlerRegistry::Instance().Report("a.cpp", 13, "f()", nullptr);
  EXPECT_EQ(seen.calls, 1);

  AssertionHandlerRegistry::Instance().SetEnabled(true);
  AssertionHandlerRegistry::Instance().SetHandler(nullptr);
  AssertionHandlerRegistry::Instance().Report("a.cpp", 14, "f()", nullptr);  // no handler: nothing
  EXPECT_EQ(seen.calls, 1);
}

TEST_F(AssertionTest, DefaultHandlerWritesOneLineCutToItsBuffer) {
  struct Case {
    std::string file;
    std::string expectedStart;
    size_t maxLength;
  } cases[] = {
      {"paint.cpp", "Assertion failed on line 7 in file paint.cpp (function run()).", 200},
      {std::string(3000, 'x'), "Assertion failed on line 7 in file xxx", 1023 + 1},
  };
  for (const Case& c : cases) {
    StderrCapture capture;
    DefaultAssertionHandler(c.file.c_str(), 7, "run()", nullptr);
    const std::string text = capture.Take();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The 3000-character name has to be cut, since the whole text may take at most 1024 bytes.
    EXPECT_EQ(text.rfind(c.expectedStart, 0), 0u) << text.substr(0, 80);
    EXPECT_LE(text.size(), c.maxLength);
    EXPECT_EQ(Count(text, "Assertion failed"), 1);
  }
}

TEST_F(AssertionTest, WithoutApplicationTheQtHandlerFallsBackToStderr) {
  StderrCapture capture;
  const unsigned line = FailCheck();
  const std::string text = capture.Take();
  EXPECT_EQ(Count(text, ReportText(line)), 1) << text;
}

TEST_F(AssertionTest, WithoutDisplayReportsOfEveryThreadGoToStderrOnce) {
  MakePlainApplication();
  StderrCapture guiCapture;
  const unsigned guiLine = FailCheck();
  const std::string guiText = guiCapture.Take();
  EXPECT_EQ(Count(guiText, ReportText(guiLine)), 1) << guiText;

  StderrCapture workerCapture;
  const unsigned workerLine = FailOnWorkerWhileServing();
  const std::string workerText = workerCapture.Take();
  EXPECT_EQ(Count(workerText, ReportText(workerLine)), 1) << workerText;
}

TEST_F(AssertionTest, ApplicationWithSlotButNoDisplayShowsNoBox) {
  BoxApplication& app = MakeBoxApplication();  // automatic mode, not a GUI application
  StderrCapture capture;
  FailCheck();
  FailOnWorkerWhileServing();
  capture.Take();
  EXPECT_TRUE(app.boxes.isEmpty());
}

TEST_F(AssertionTest, WorkerReportIsAnsweredOnTheGuiThread) {
  BoxApplication& app = MakeBoxApplication();
  // This is not a GUI application, so automatic mode would show no box; kAlways sends the report
  // to the slot regardless.
  SetAssertionBoxMode(AssertionBoxMode::kAlways);
  StderrCapture capture;
  const unsigned line = FailOnWorkerWhileServing();
  const std::string text = capture.Take();

  ASSERT_EQ(app.boxes.size(), 1);
  EXPECT_EQ(app.boxes[0].file, QString::fromLatin1(__FILE__));
  EXPECT_EQ(app.boxes[0].line, line);
  EXPECT_TRUE(app.boxes[0].function.contains("FailCheck"));
  EXPECT_TRUE(app.boxes[0].onGuiThread);
  EXPECT_EQ(Count(text, ReportText(line)), 1) << text;
  EXPECT_TRUE(AssertionBoxesContinue());
}

TEST_F(AssertionTest, NoStopsFurtherBoxesButNotTheStderrRecord) {
  BoxApplication& app = MakeBoxApplication();
  SetAssertionBoxMode(AssertionBoxMode::kAlways);
  app.answer = kAssertionAnswerNo;
  {
    StderrCapture capture;
    FailOnWorkerWhileServing();
  }
  EXPECT_FALSE(AssertionBoxesContinue());

  StderrCapture workerCapture;
  const unsigned workerLine = FailOnWorkerWhileServing();
  const std::string workerText = workerCapture.Take();
  StderrCapture guiCapture;
  const unsigned guiLine = FailCheck();
  const std::string guiText = guiCapture.Take();
  // Still one box: the first report was answered with No, and the two later ones reached stderr
  // only.
  EXPECT_EQ(app.boxes.size(), 1);
  EXPECT_EQ(Count(workerText, ReportText(workerLine)), 1) << workerText;
  EXPECT_EQ(Count(guiText, ReportText(guiLine)), 1) << guiText;
}

TEST_F(AssertionTest, WorkerDoesNotDeadlockWhileTheGuiThreadWaitsForIt) {
  BoxApplication& app = MakeBoxApplication();
  SetAssertionBoxMode(AssertionBoxMode::kAlways);
  SetAssertionPickupTimeout(50);
  app.answer = kAssertionAnswerNo;
  StderrCapture capture;

  unsigned line = 0;
  std::unique_ptr<QThread> worker(QThread::create([&line] { line = FailCheck(); }));
  worker->start();
  // The GUI thread serves no events while it waits: the worker must finish anyway.
  ASSERT_TRUE(worker->wait(30000));
  EXPECT_TRUE(app.boxes.isEmpty());
  // Taken before any events run, so the count covers the worker's own record and not the late box.
  EXPECT_EQ(Count(capture.Take(), ReportText(line)), 1);

  // Once free, the GUI thread shows the report late and acts on the answer itself.
  QCoreApplication::processEvents();
  ASSERT_EQ(app.boxes.size(), 1);
  EXPECT_EQ(app.boxes[0].line, line);
  EXPECT_FALSE(AssertionBoxesContinue());
}

TEST_F(AssertionTest, GuiThreadReportForAnotherThreadStoresTheAnswerOnly) {
  BoxApplication& app = MakeBoxApplication();
  SetAssertionBoxMode(AssertionBoxMode::kAlways);
  app.answer = kAssertionAnswerNo;
  StderrCapture capture;
  int answer = 0;
  AssertionHandlerRegistry::Instance().Report("mask.cpp", 40, "Paint()", &answer);
  const std::string text = capture.Take();
  EXPECT_EQ(answer, kAssertionAnswerNo);
  // With an explicit result pointer, acting on a No is left to the caller, so further boxes stay
  // enabled, unlike after a failed KW_ASSERT answered with No.
  EXPECT_TRUE(AssertionBoxesContinue());
  ASSERT_EQ(app.boxes.size(), 1);
  EXPECT_EQ(app.boxes[0].file, "mask.cpp");
  EXPECT_EQ(Count(text, "Assertion failed on line 40 in file mask.cpp (function Paint())."), 1);
}

}  // namespace

#include "assertion_test.moc"
