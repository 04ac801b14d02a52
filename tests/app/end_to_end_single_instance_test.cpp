// Two starts of the program with a window, on the offscreen platform: the
// second hands its files to the first through the application object and
// ends without a window of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>

#include "app/end_to_end_support.h"

namespace end_to_end {
namespace {

constexpr int kStartTimeoutMs = 120000;
// The first instance looks for handed-over files once a second.
constexpr int kHandOverTimeoutMs = 30000;

// The probe's lines on stdout.
class Probe {
 public:
  Probe(const ProgramSandbox& sandbox, const QString& applicationName) {
    QProcessEnvironment environment = sandbox.OffscreenEnvironment();
    environment.insert(QStringLiteral("DAUBERY_PROBE_APPLICATION_NAME"), applicationName);
    process_.setProcessEnvironment(environment);
    process_.setWorkingDirectory(sandbox.Home());
  }

  ~Probe() { End(); }

  // Ends the probe with SIGTERM, the way a session ends the program.
  void End() {
    if (process_.state() != QProcess::NotRunning) {
      process_.terminate();
      if (!process_.waitForFinished(10000)) process_.kill();
      process_.waitForFinished(10000);
    }
  }

  void Start(const QStringList& arguments, const QString& workingFolder = QString()) {
    if (!workingFolder.isEmpty()) process_.setWorkingDirectory(workingFolder);
    process_.start(QStringLiteral(DAUBERY_WINDOW_PROBE), arguments);
  }

  // Waits until `line` was printed; false when it did not come in time or the
  // probe ended first.
  bool WaitForLine(const QString& line, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!Lines().contains(line)) {
      if (process_.state() == QProcess::NotRunning || deadline.hasExpired()) return false;
      process_.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 200)));
    }
    return true;
  }

  bool WaitForEnd(int timeoutMs) { return process_.waitForFinished(timeoutMs); }

  QStringList Lines() {
    output_ += QString::fromUtf8(process_.readAllStandardOutput());
    return output_.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }

  QStringList ReceivedFiles() {
    QStringList files;
    for (const QString& line : Lines())
      if (line.startsWith(QLatin1String("received "))) files << line.mid(9);
    return files;
  }

  int ExitCode() const { return process_.exitCode(); }
  bool Crashed() const { return process_.exitStatus() == QProcess::CrashExit; }
  std::string Describe() {
    return "stdout:\n" + Lines().join('\n').toStdString() + "\nstderr:\n" +
           QString::fromUtf8(process_.readAllStandardError()).toStdString();
  }

 private:
  QProcess process_;
  QString output_;
};

class HandOverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sandbox.IsValid() && photos.isValid());
    ASSERT_TRUE(CopySampleJpeg(photos.filePath("harbour.jpg")));
    ASSERT_TRUE(CopySampleTiff16(photos.filePath("deep.tif")));
    static std::atomic<int> counter{0};
    applicationName = QStringLiteral("DauberyProbe%1n%2").arg(getpid()).arg(counter++);
  }

  ProgramSandbox sandbox;
  QTemporaryDir photos;
  QString applicationName;
};

TEST_F(HandOverTest, ASecondStartHandsItsFilesToTheFirstAndEnds) {
  Probe first(sandbox, applicationName);
  first.Start({});
  ASSERT_TRUE(first.WaitForLine("window", kStartTimeoutMs)) << first.Describe();

  // Relative paths: the first instance receives them made absolute.
  Probe second(sandbox, applicationName);
  second.Start({"harbour.jpg", photos.filePath("deep.tif")}, photos.path());
  ASSERT_TRUE(second.WaitForEnd(kStartTimeoutMs)) << second.Describe();
  EXPECT_FALSE(second.Crashed()) << second.Describe();
  EXPECT_EQ(second.ExitCode(), 0) << second.Describe();
  EXPECT_FALSE(second.Lines().contains("window")) << "the second start opened a window";

  const QString harbour = QFileInfo(photos.filePath("harbour.jpg")).absoluteFilePath();
  const QString deep = QFileInfo(photos.filePath("deep.tif")).absoluteFilePath();
  ASSERT_TRUE(first.WaitForLine("received " + deep, kHandOverTimeoutMs)) << first.Describe();
  EXPECT_EQ(first.ReceivedFiles(), QStringList({harbour, deep}));

  // Ended by a signal, the first instance takes its hand-over with it.
  first.End();
  EXPECT_EQ(QDir(sandbox.Home() + "/runtime")
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList());
}

TEST_F(HandOverTest, ASecondStartWithoutFilesChangesNothing) {
  Probe first(sandbox, applicationName);
  first.Start({photos.filePath("harbour.jpg")});
  ASSERT_TRUE(first.WaitForLine("window", kStartTimeoutMs)) << first.Describe();

  Probe second(sandbox, applicationName);
  second.Start({});
  ASSERT_TRUE(second.WaitForEnd(kStartTimeoutMs)) << second.Describe();
  EXPECT_EQ(second.ExitCode(), 0) << second.Describe();
  EXPECT_FALSE(second.Lines().contains("window"));
  // A later start with files still gets through, and alone.
  Probe third(sandbox, applicationName);
  third.Start({photos.filePath("deep.tif")});
  ASSERT_TRUE(third.WaitForEnd(kStartTimeoutMs)) << third.Describe();
  const QString deep = QFileInfo(photos.filePath("deep.tif")).absoluteFilePath();
  ASSERT_TRUE(first.WaitForLine("received " + deep, kHandOverTimeoutMs)) << first.Describe();
  EXPECT_EQ(first.ReceivedFiles(), QStringList({deep}));
}

}  // namespace
}  // namespace end_to_end
