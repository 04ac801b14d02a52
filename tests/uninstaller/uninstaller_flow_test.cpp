// The built uninstaller as a process, copied into a small made-up
// installation inside the sandbox and answered on standard input.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "app/end_to_end_support.h"
#include "uninstaller/uninstaller_run.h"
#include "uninstaller/uninstaller_sandbox.h"

namespace {

using uninstaller_test::Sandbox;
using uninstaller_test::UninstallerEnvironment;

// Constants in one file are set up from top to bottom, so kMaker has to stay above the ones built
// from it.
const QByteArray kMaker = "/usr/local/lib/Velquor";
const QByteArray kProgram = kMaker + "/Velquor Daubery 4 Uninstaller";
const QByteArray kLog = kMaker + "/Velquor Daubery 4 Uninstaller.log";
const QByteArray kRecord = kMaker + "/Velquor Daubery 4 installation.ini";
const QByteArray kDesktop = "/usr/local/share/applications/velquor-daubery-4.desktop";
const QList<QByteArray> kFiles{"/usr/local/bin/daubery", "/usr/local/share/Velquor/Daubery 4/styles/gray.txt",
                               "/usr/local/share/Velquor/EntityResolver.guid"};
const QString kHome = QStringLiteral("/home/tester");

const char kQuestion[] = "Are you sure you want to uninstall Daubery 4?";
const char kRunning[] = "Daubery 4 is still running. Please quit it before uninstalling.";
const char kComplete[] = "Uninstall Complete";

// SetUp lays out a small installation by hand around the built program. before_ is the state that
// Changes compares with, so a test that alters the sandbox and then expects no change has to take
// a new snapshot first.
class UninstallerFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sandbox_.IsValid());
    QFile program(QStringLiteral(DAUBERY_UNINSTALLER));
    ASSERT_TRUE(program.open(QIODevice::ReadOnly));
    ASSERT_TRUE(sandbox_.Write(kProgram, program.readAll(), 0755));
    QByteArray log;
    for (const QByteArray& file : kFiles) {
      ASSERT_TRUE(sandbox_.Write(file, "installed " + file));
      log += file + '\n';
    }
    ASSERT_TRUE(sandbox_.Write(kLog, log));
    ASSERT_TRUE(sandbox_.Write(kDesktop, "[Desktop Entry]\n"));
    // The engine path's settings folder is gone already: nothing to check there.
    ASSERT_TRUE(sandbox_.Write(kRecord, "[General]\nPrefix=/usr/local\n[shortcuts]\n1=" + kDesktop +
                                            "\n[ServerPaths]\n1=/etc/xdg/Velquor/Daubery 4.conf|ServerPath\n"));
    // An empty process list: nothing blocks unless a test says so.
    ASSERT_TRUE(sandbox_.MakeFolder("/proc"));
    before_ = end_to_end::SnapshotFolder(sandbox_.HostName(""));
  }
  void TearDown() override { EXPECT_TRUE(sandbox_.DecoyIsUnchanged()); }

  // Behind the answers the program meets the end of input, which some rows of the first test rely
  // on. The --root pair goes behind the test's own arguments, so a display name given there comes
  // first.
  uninstaller_test::UninstallerRun Run(const QByteArray& answers, QStringList arguments = {},
                                       const QString& language = QStringLiteral("C"), int userId = -1) {
    arguments << QStringLiteral("--root") << sandbox_.HostName("");
    return uninstaller_test::RunUninstaller(sandbox_.HostName(kProgram), arguments, answers,
                                            UninstallerEnvironment(kHome, language), userId);
  }
  QStringList Changes() const {
    return end_to_end::UnexpectedChanges(before_, end_to_end::SnapshotFolder(sandbox_.HostName("")));
  }
  // The search goes by the name at the end of the exe link, so this link is enough to count as the
  // running program.
  void StartFakeProgram() { ASSERT_TRUE(sandbox_.MakeLink("/usr/local/bin/daubery", "/proc/4242/exe")); }
  void ExpectEverythingRemoved() {
    // share/Velquor goes because everything in it was logged. bin and applications empty as well
    // but stay, since they are not below a Velquor folder.
    for (const QByteArray& path : kFiles + QList<QByteArray>{kDesktop, kLog, kRecord, kProgram, kMaker,
                                                            "/usr/local/share/Velquor"})
      EXPECT_FALSE(sandbox_.Exists(path)) << path.constData();
    EXPECT_TRUE(sandbox_.Exists("/usr/local/bin"));
    EXPECT_TRUE(sandbox_.Exists("/usr/local/share/applications"));
  }

  Sandbox sandbox_;
  end_to_end::FolderSnapshot before_;
};

TEST_F(UninstallerFlowTest, NoAndCancelLeaveEverything) {
  // Neither "yes please" nor an empty input counts as a yes. In the last row the retry finds the
  // program still running, and the end of input then works like a cancel. The rows with a running
  // program come last because the process folder stays in the sandbox.
  const struct {
    const char* name;
    QByteArray answers;
    bool running;
  } cases[] = {{"no", "n\n", false},           {"end of input", "", false},     {"other text", "yes please\n", false},
               {"cancel", "y\nc\n", true},     {"retry ends input", "y\nr\n", true}};
  for (const auto& c : cases) {
    if (c.running && !sandbox_.Exists("/proc/4242")) StartFakeProgram();
    // Taken after the fake process is added, so its folder does not show up as a change.
    before_ = end_to_end::SnapshotFolder(sandbox_.HostName(""));
    const auto run = Run(c.answers);
    ASSERT_TRUE(run.finished) << c.name << run.Describe();
    EXPECT_EQ(run.exitStatus, 0) << c.name;
    EXPECT_TRUE(run.output.contains(kQuestion)) << c.name << run.Describe();
    EXPECT_EQ(run.output.contains(kRunning), c.running) << c.name << run.Describe();
    EXPECT_FALSE(run.output.contains(kComplete)) << c.name;
    EXPECT_EQ(Changes(), QStringList()) << c.name;
  }
}

TEST_F(UninstallerFlowTest, RetryGoesOnOnceTheProgramHasQuit) {
  StartFakeProgram();
  // The callback takes the process folder away, so a new look finds nothing and the removal goes
  // on. Both texts are expected in the output, which proves that the program was first found and
  // then let through.
  const auto run = uninstaller_test::RunUninstallerWithRetry(
      sandbox_.HostName(kProgram), {QStringLiteral("--root"), sandbox_.HostName("")},
      UninstallerEnvironment(kHome), [this] { QDir(sandbox_.HostName("/proc/4242")).removeRecursively(); });
  ASSERT_TRUE(run.finished) << run.Describe();
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_TRUE(run.output.contains(kRunning)) << run.Describe();
  EXPECT_TRUE(run.output.contains(kComplete)) << run.Describe();
  ExpectEverythingRemoved();
}

TEST_F(UninstallerFlowTest, JapaneseTextsAndTheEnglishRunningMessage) {
  StartFakeProgram();
  const auto run = uninstaller_test::RunUninstallerWithRetry(
      sandbox_.HostName(kProgram), {QStringLiteral("--root"), sandbox_.HostName("")},
      UninstallerEnvironment(kHome, QStringLiteral("ja_JP.UTF-8")),
      [this] { QDir(sandbox_.HostName("/proc/4242")).removeRecursively(); });
  ASSERT_TRUE(run.finished) << run.Describe();
  EXPECT_TRUE(run.output.contains("Daubery 4 をアンインストールしてもよろしいですか?")) << run.Describe();
  EXPECT_TRUE(run.output.contains(kRunning)) << run.Describe();
  // The texts are compared as UTF-8 bytes, and the blank at the end belongs to the message.
  EXPECT_TRUE(run.output.contains("アンインストールが完了しました。 ")) << run.Describe();
  ExpectEverythingRemoved();
}

TEST_F(UninstallerFlowTest, ACopyRunFromElsewhereKeepsItself) {
  const QByteArray copy = "/usr/local/lib/Other/Velquor Daubery 4 Uninstaller";
  ASSERT_TRUE(sandbox_.Write(copy, sandbox_.Read(kProgram), 0755));
  const auto run = uninstaller_test::RunUninstaller(sandbox_.HostName(copy),
                                                    {QStringLiteral("--root"), sandbox_.HostName("")}, "y\n",
                                                    UninstallerEnvironment(kHome));
  ASSERT_TRUE(run.finished) << run.Describe();
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_TRUE(sandbox_.Exists(copy));
  EXPECT_TRUE(sandbox_.Exists(kProgram));  // not its own file
  for (const QByteArray& path : kFiles + QList<QByteArray>{kDesktop, kLog, kRecord})
    EXPECT_FALSE(sandbox_.Exists(path)) << path.constData();
}

TEST_F(UninstallerFlowTest, TheDisplayNameIsPutInOnce) {
  // The first argument without leading dashes is the name; --quiet is passed over and does not
  // silence the question, and "Second" is ignored. A %PRODUCT% inside the name must stay as typed,
  // since the name is put in once and the result is not searched again.
  const struct {
    QStringList arguments;
    const char* question;
  } cases[] = {
      {{}, kQuestion},
      {{QStringLiteral("A %PRODUCT% B")}, "Are you sure you want to uninstall A %PRODUCT% B?"},
      {{QStringLiteral("--quiet"), QStringLiteral("First"), QStringLiteral("Second")},
       "Are you sure you want to uninstall First?"},
  };
  for (const auto& c : cases) {
    const auto run = Run("n\n", c.arguments);
    EXPECT_TRUE(run.output.contains(c.question)) << run.Describe();
  }
  EXPECT_EQ(Changes(), QStringList());
}

TEST_F(UninstallerFlowTest, AUserWhoMayNotWriteTheRootsIsTurnedAway) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to start a child as another user";
  // The child runs as another user and has to pass through this folder to reach the program. 0755
  // lets it in without letting it write.
  ASSERT_EQ(::chmod(sandbox_.Root().constData(), 0755), 0);
  const auto run = Run("y\n", {}, QStringLiteral("C"), 65534);
  ASSERT_TRUE(run.finished) << run.Describe();
  EXPECT_EQ(run.exitStatus, 220);  // 1244 modulo 256
  EXPECT_TRUE(run.errors.contains("Uninstall cannot proceed unless an Administrator is logged on. Please log on as an "
                                  "Administrator and try again"))
      << run.Describe();
  // The refusal comes before the question, so the waiting "y" has no effect.
  EXPECT_FALSE(run.output.contains(kQuestion));
  EXPECT_EQ(Changes(), QStringList());
}

TEST_F(UninstallerFlowTest, UntrustedRecordsStopTheRun) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a record away";
  // Each row has one thing wrong: the first a foreign owner with a proper mode, the others the
  // right owner with a mode that lets more than the owner write.
  const struct {
    const char* name;
    QByteArray file;
    unsigned mode;
    int owner;
  } cases[] = {
      {"record of another user", kRecord, 0644, 65534},
      {"record writable by all", kRecord, 0666, 0},
      {"log writable by the group", kLog, 0664, 0},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(::chmod(sandbox_.Host(c.file).constData(), c.mode), 0);
    ASSERT_EQ(::chown(sandbox_.Host(c.file).constData(), uid_t(c.owner), gid_t(c.owner)), 0);
    before_ = end_to_end::SnapshotFolder(sandbox_.HostName(""));
    const auto run = Run("y\n");
    ASSERT_TRUE(run.finished) << c.name << run.Describe();
    EXPECT_EQ(run.exitStatus, 1) << c.name;
    EXPECT_FALSE(run.errors.isEmpty()) << c.name;
    EXPECT_EQ(Changes(), QStringList()) << c.name;
    // Puts the file right again, otherwise the next row could be refused for the wrong reason.
    ASSERT_EQ(::chmod(sandbox_.Host(c.file).constData(), 0644), 0);
    ASSERT_EQ(::chown(sandbox_.Host(c.file).constData(), 0, 0), 0);
  }
  // A symlinked record is refused the same way.
  ASSERT_TRUE(QFile::rename(sandbox_.HostName(kRecord), sandbox_.HostName("/usr/record.ini")));
  // The target keeps the right owner and mode, so the link itself is the reason for the refusal.
  ASSERT_TRUE(sandbox_.MakeLink(sandbox_.Host("/usr/record.ini"), kRecord));
  before_ = end_to_end::SnapshotFolder(sandbox_.HostName(""));
  const auto run = Run("y\n");
  EXPECT_EQ(run.exitStatus, 1) << run.Describe();
  EXPECT_EQ(Changes(), QStringList());
}

TEST_F(UninstallerFlowTest, BadRecordsAndLogsTouchNothingOutside) {
  QByteArray garbage;
  // The unsigned product wraps around, which is well defined, and its top byte gives mixed but
  // repeatable bytes, so a failure can be run again with the same input.
  for (int i = 0; i < 1 << 20; ++i) garbage += char((i * 2654435761u) >> 24);
  QByteArray manyEntries = "[shortcuts]\n";
  // The 100000 entries repeat three paths. victim0.desktop exists and has the ending of a desktop
  // entry, so its place outside the applications folder is what keeps it.
  for (int i = 0; i < 100000; ++i)
    manyEntries += QByteArray::number(i) + "=/usr/victim" + QByteArray::number(i % 3) + ".desktop\n";
  manyEntries += "[ServerPaths]\n1=/usr/x.conf|\n2=|\n3=\n";
  // The first path is over 5000 bytes and has to be dropped; the installed file named behind it
  // must still be removed.
  const QByteArray longLine = "/usr/local/share/Velquor/" + QByteArray(5000, 'a') + "\n" + kFiles.at(1) + "\n";
  const struct {
    const char* name;
    QByteArray log;
    QByteArray record;
  } cases[] = {
      {"a 100 MB line", QByteArray(100 << 20, 'x'), ""},
      {"garbage", garbage, garbage},
      {"100000 entries", "", manyEntries},
      {"a 5000-byte line", longLine, ""},
  };
  ASSERT_TRUE(sandbox_.Write("/usr/victim0.desktop", "keep"));
  for (const auto& c : cases) {
    // The run removes log and record, so each row writes its own. The rows before the last name no
    // installed file, which leaves kFiles.at(1) in place until then.
    ASSERT_TRUE(sandbox_.Write(kLog, c.log));
    ASSERT_TRUE(sandbox_.Write(kRecord, c.record));
    const auto run = Run("y\n");
    ASSERT_TRUE(run.finished) << c.name << run.Describe();
    // Bad content is skipped and still gives 0, while a record with the wrong owner or mode ends
    // with 1.
    EXPECT_EQ(run.exitStatus, 0) << c.name << run.Describe();
    EXPECT_TRUE(sandbox_.Exists("/usr/victim0.desktop")) << c.name;
    EXPECT_TRUE(sandbox_.DecoyIsUnchanged()) << c.name;
    // The run removed itself; the next row puts it back.
    QFile program(QStringLiteral(DAUBERY_UNINSTALLER));
    ASSERT_TRUE(program.open(QIODevice::ReadOnly));
    ASSERT_TRUE(sandbox_.Write(kProgram, program.readAll(), 0755));
  }
  EXPECT_FALSE(sandbox_.Exists(kFiles.at(1)));  // the line after the long one counted
}

}  // namespace
