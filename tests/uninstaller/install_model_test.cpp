/*
 * Checks how text is split, how the install model keeps its numbered values, and how it finds the
 * program while it runs. Made-up process folders in a sandbox give the search exact input, and a
 * real child process tries the same lookup on the host's /proc. A hit comes back as an object that
 * gives the display name as value 6.
 */
#include "uninstaller/install_model.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>

#include "uninstaller/uninstaller_sandbox.h"

namespace uninstaller {
namespace {

using uninstaller_test::Sandbox;

// The list starts with one piece, so the expectations also prove that SplitString appends and does
// not clear what the caller had.
QList<QByteArray> Split(const QByteArray& text, const QByteArray& separator) {
  QList<QByteArray> pieces{"kept"};
  SplitString(text, separator, pieces);
  return pieces;
}

TEST(SplitStringTest, AppendsEveryPiece) {
  EXPECT_EQ(Split("", ";"), QList<QByteArray>{"kept"});
  EXPECT_EQ(Split("a", ";"), (QList<QByteArray>{"kept", "a"}));
  // An empty piece counts between and after separators, while the wholly empty text above adds
  // none.
  EXPECT_EQ(Split("a;;b;", ";"), (QList<QByteArray>{"kept", "a", "", "b", ""}));
  EXPECT_EQ(Split("a::b", "::"), (QList<QByteArray>{"kept", "a", "b"}));
}

TEST(InstallModelTest, FlagsTakeOnlyOneAndZero) {
  InstallModel model;
  EXPECT_EQ(model.GetValue(2), QStringLiteral("1"));
  model.SetValue(2, QStringLiteral("0"));
  EXPECT_EQ(model.GetValue(2), QStringLiteral("0"));
  // Text such as "yes" is ignored. Coming after "0", this shows that it does not bring back the
  // starting "1" either.
  model.SetValue(2, QStringLiteral("yes"));
  EXPECT_EQ(model.GetValue(2), QStringLiteral("0"));
  EXPECT_EQ(model.GetValue(1), QStringLiteral("1"));
  EXPECT_EQ(model.GetValue(7), QString());
  const RunningStandalone running(QStringLiteral("Daubery 4"));
  EXPECT_EQ(running.GetValue(6), QStringLiteral("Daubery 4"));
  EXPECT_EQ(running.GetValue(7), QString());
}

// One process folder of a made-up process list: an exe link, a comm, or both.
struct FakeProcess {
  const char* exe;   // null: no link
  const char* comm;  // null: no file
};

struct RunningCase {
  const char* name;
  QList<FakeProcess> processes;
  bool blocks;
};

TEST(InstallModelTest, FindsTheProgramByItsWholeFileName) {
  // The last path part must match whole, in either case, and the " (deleted)" that the kernel adds
  // to an unlinked program's link does not hinder a match. The comm counts only without an exe
  // link: bash with the comm "daubery" is no hit.
  const RunningCase cases[] = {
      {"plain", {{"/usr/local/bin/daubery", "daubery"}}, true},
      {"upper case", {{"/opt/X/DAUBERY", "DAUBERY"}}, true},
      {"deleted", {{"/usr/local/bin/daubery (deleted)", "daubery"}}, true},
      {"longer name", {{"/usr/local/bin/daubery-old", "daubery-old"}}, false},
      {"prefixed", {{"/usr/local/bin/xdaubery", "xdaubery"}}, false},
      {"Windows name", {{"/usr/local/bin/daubery.exe", "daubery.exe"}}, false},
      {"comm alone", {{nullptr, "daubery"}}, true},
      {"exe wins over comm", {{"/usr/bin/bash", "daubery"}}, false},
      {"last entry", {{"/usr/bin/a", "a"}, {"/usr/bin/b", "b"}, {"/usr/bin/daubery", "daubery"}}, true},
      {"none", {{"/usr/bin/a", "a"}}, false},
  };
  for (const RunningCase& c : cases) {
    Sandbox sandbox;
    ASSERT_TRUE(sandbox.MakeFolder("/proc/self"));  // not a process
    int pid = 100;
    for (const FakeProcess& process : c.processes) {
      const QByteArray folder = "/proc/" + QByteArray::number(pid++);
      ASSERT_TRUE(sandbox.MakeFolder(folder));
      if (process.exe) {
        ASSERT_TRUE(sandbox.MakeLink(process.exe, folder + "/exe"));
      }
      if (process.comm) {
        // The kernel ends a comm with a line feed, so the made-up one does too.
        ASSERT_TRUE(sandbox.Write(folder + "/comm", QByteArray(process.comm) + '\n'));
      }
    }
    const auto running = InstallModel(sandbox.HostName("/proc")).FindRunningPrograms();
    ASSERT_EQ(running.size(), c.blocks ? 1u : 0u) << c.name;
    if (c.blocks) {
      EXPECT_EQ(running.front()->GetValue(6), QStringLiteral("Daubery 4")) << c.name;
    }
    EXPECT_TRUE(sandbox.DecoyIsUnchanged());
  }
}

TEST(InstallModelTest, FindsARealProcessUntilItEnds) {
  Sandbox sandbox;
  const QByteArray copy = "/bin/daubery";
  ASSERT_TRUE(sandbox.MakeFolder("/bin"));
  ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), sandbox.HostName(copy)));
  ASSERT_TRUE(QFile::setPermissions(sandbox.HostName(copy), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
  QProcess process;
  process.start(sandbox.HostName(copy), {QStringLiteral("60")});
  ASSERT_TRUE(process.waitForStarted(10000));
  const QString pid = QString::number(process.processId());
  // The child is a real process, so this reads the host's /proc and not the sandbox.
  EXPECT_EQ(RunningProcessName(QStringLiteral("/proc"), pid), QByteArray("daubery"));
  QList<QByteArray> names;
  ListRunningProcessNames(QStringLiteral("/proc"), names);
  EXPECT_TRUE(names.contains("daubery"));
  process.kill();
  // Waiting also reaps the child; a killed but unreaped process would keep its /proc folder.
  ASSERT_TRUE(process.waitForFinished(10000));
  EXPECT_EQ(RunningProcessName(QStringLiteral("/proc"), pid), QByteArray());
  EXPECT_TRUE(sandbox.DecoyIsUnchanged());
}

}  // namespace
}  // namespace uninstaller
