/*
 * Runs UninstallProduct inside the test process on a made-up installation and checks what goes and
 * what stays. The fixture describes the installation: a guarded tree with its roots, the prefix,
 * the maker folder and the uninstaller's own file. A test adds files, record entries and settings
 * roots, then RunWithLog writes the log, opens it and starts the removal. The folder walk and the
 * choice of settings roots are also called on their own.
 */
#include "uninstaller/removal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSettings>

#include "uninstaller/uninstaller_sandbox.h"

namespace uninstaller {
namespace {

using uninstaller_test::Sandbox;

const QByteArray kPrefix = "/usr/local";
const QByteArray kMaker = "/usr/local/lib/Velquor";
const QByteArray kLog = "/usr/local/lib/Velquor/Velquor Daubery 4 Uninstaller.log";

// An installation at /usr/local inside the sandbox, the log given.
class RemovalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sandbox_.IsValid());
    // The tree works below the sandbox root, so recorded paths keep the form they have on a real
    // system. Roots belong to the tree they are added to, so AddRoot has to follow this
    // assignment.
    installation_.tree = GuardedTree(sandbox_.Root());
    installation_.tree.AddRoot(kPrefix);
    installation_.prefix = kPrefix;
    installation_.makerFolder = kMaker;
    installation_.ownPath = kMaker + "/Velquor Daubery 4 Uninstaller";
    ASSERT_TRUE(sandbox_.Write(installation_.ownPath, "stand-in", 0755));
  }
  void TearDown() override { EXPECT_TRUE(sandbox_.DecoyIsUnchanged()); }

  // The removal reads the log from an open descriptor, so the file is written first and opened
  // afterwards. A failed ASSERT leaves only this helper; the calling test goes on.
  void RunWithLog(const QList<QByteArray>& lines) {
    QByteArray log;
    for (const QByteArray& line : lines) log += line + '\n';
    ASSERT_TRUE(sandbox_.Write(kLog, log));
    installation_.log = UniqueFd(::open(sandbox_.Host(kLog).constData(), O_RDONLY | O_CLOEXEC));
    UninstallProduct(installation_);
  }

  Sandbox sandbox_;
  Installation installation_;
};

TEST_F(RemovalTest, EmptiedFoldersGoUpToTheNearestVelquor) {
  const QByteArray data = "/usr/local/share/Velquor/Daubery 4/Data/a.txt";
  const QByteArray top = "/usr/local/share/Velquor/Daubery 4/b.txt";
  const QByteArray other = "/usr/local/lib/plugins/Velquor/plug.so";
  const QByteArray loose = "/usr/local/share/presets/velquor/p.txt";
  // Write permission on the folder, not on the file, decides whether a file can be unlinked, so
  // mode 0444 must not keep this one.
  const QByteArray readOnly = "/usr/local/share/Velquor/Daubery 4/Kept/ro.txt";
  for (const QByteArray& file : {data, top, other, loose}) ASSERT_TRUE(sandbox_.Write(file, "x"));
  ASSERT_TRUE(sandbox_.Write(readOnly, "x", 0444));
  // This file is not in the log. It keeps Kept alive, and with it Daubery 4 and share/Velquor
  // above, although the logged ro.txt beside it goes.
  ASSERT_TRUE(sandbox_.Write("/usr/local/share/Velquor/Daubery 4/Kept/user.txt", "mine"));

  RunWithLog({data, top, other, loose, readOnly});

  // plugins/Velquor empties and goes, but the walk ends there, so the empty plugins folder stays.
  // The match is case-sensitive: presets/velquor stays although nothing is left in it.
  for (const QByteArray& gone : {data, top, other, loose, readOnly, QByteArray("/usr/local/lib/plugins/Velquor"),
                                 QByteArray("/usr/local/share/Velquor/Daubery 4/Data"), kLog, kMaker})
    EXPECT_FALSE(sandbox_.Exists(gone)) << gone.constData();
  // A folder that is not empty stays, and so do the folders above it.
  for (const QByteArray& kept : {QByteArray("/usr/local/share/Velquor/Daubery 4/Kept/user.txt"),
                                 QByteArray("/usr/local/lib/plugins"), QByteArray("/usr/local/share/presets/velquor")})
    EXPECT_TRUE(sandbox_.Exists(kept)) << kept.constData();
}

TEST_F(RemovalTest, TheWalkStopsBelowTheRoot) {
  // The walk goes from the file up to the nearest Velquor below the root and lists the inner
  // folder first, since an outer one can only empty after it: /usr/local/share/Velquor/D/x gives D
  // and then share/Velquor. A Velquor in the root's own path does not count, so the first row
  // gives nothing.
  const struct {
    const char* root;
    const char* file;
    QList<QByteArray> folders;
  } cases[] = {
      {"/opt/Velquor/daubery", "/opt/Velquor/daubery/share/x", {}},
      {"/opt/Velquor/daubery", "/opt/Velquor/daubery/Velquor/x", {"/opt/Velquor/daubery/Velquor"}},
      {"/usr/local", "/usr/local/share/Velquor/D/x", {"/usr/local/share/Velquor/D", "/usr/local/share/Velquor"}},
      {"/usr/local", "/usr/local/share/velquor/x", {}},
      {"/", "/Velquor/x", {}},  // the first part never is a candidate
  };
  for (const auto& c : cases) EXPECT_EQ(FoldersToTry(c.root, c.file), c.folders) << c.file;
}

// Every row: what the record or log asks, what must go and what must stay.
struct GuardCase {
  const char* name;
  QList<QByteArray> logLines;
  QList<QByteArray> shortcuts;
  QList<QPair<QByteArray, QByteArray>> serverPaths;
};

TEST_F(RemovalTest, RefusedEntriesRemoveNothing) {
  // A victim that some row reaches for, and a settings file outside the roots.
  const QByteArray victim = "/usr/victim.txt";
  // By name this folder lies below a root, but it leads to /usr/elsewhere. Following it would
  // delete inner.txt there.
  const QByteArray linkedFolder = "/usr/local/share/Velquor/linked";
  const QByteArray foreignSettings = "/etc/other/Velquor/Daubery 4.conf";
  ASSERT_TRUE(sandbox_.Write(victim, "keep"));
  ASSERT_TRUE(sandbox_.Write("/usr/elsewhere/inner.txt", "keep"));
  ASSERT_TRUE(sandbox_.MakeLink(sandbox_.Host("/usr/elsewhere"), linkedFolder));
  ASSERT_TRUE(sandbox_.Write("/usr/local/share/Velquor/notes.txt", "keep"));
  ASSERT_TRUE(sandbox_.Write(foreignSettings, "[General]\nServerPath=/x\n"));
  ASSERT_TRUE(sandbox_.Write("/etc/xdg/Velquor/Daubery 4.conf", "[General]\nServerPath=/x\n"));
  // With this root in place Daubery 4.conf is within reach, so the rows with a bad key are refused
  // for the key and not for the place.
  installation_.settingsRoots = {"/etc/xdg/Velquor"};
  installation_.tree.AddRoot("/etc/xdg/Velquor");
  const QByteArray decoy = sandbox_.DecoyPath();

  // The first dot-dot path climbs from share/Velquor to /usr and would hit the victim. The second
  // stays inside the root and names a real file, yet its single dot is enough to refuse it.
  const GuardCase cases[] = {
      {"outside every root", {victim, decoy}, {}, {}},
      {"dot-dot", {"/usr/local/share/Velquor/../../../victim.txt", "/usr/local/./share/Velquor/notes.txt"}, {}, {}},
      {"through a symlinked folder", {linkedFolder + "/inner.txt"}, {}, {}},
      {"shortcut outside applications", {}, {"/usr/local/share/Velquor/notes.txt", victim}, {}},
      {"shortcut that is no desktop entry", {}, {"/usr/local/share/applications/notes.txt"}, {}},
      {"empty key", {}, {}, {{"/etc/xdg/Velquor/Daubery 4.conf", ""}}},
      {"key with a slash", {}, {}, {{"/etc/xdg/Velquor/Daubery 4.conf", "a/b"}}},
      {"key with a backslash", {}, {}, {{"/etc/xdg/Velquor/Daubery 4.conf", "a\\b"}}},
      {"settings outside the roots", {}, {}, {{foreignSettings, "ServerPath"}}},
      {"other settings file", {}, {}, {{"/etc/xdg/Velquor/Other.conf", "ServerPath"}}},
  };
  ASSERT_TRUE(sandbox_.Write("/usr/local/share/applications/notes.txt", "keep"));
  ASSERT_TRUE(sandbox_.Write("/etc/xdg/Velquor/Other.conf", "[General]\nServerPath=/x\n"));
  const QByteArray settingsBefore = sandbox_.Read("/etc/xdg/Velquor/Daubery 4.conf");
  for (const GuardCase& c : cases) {
    // A new record drops the entries of the row before, so each row tests its own request alone.
    installation_.record = InstallationRecord();
    installation_.record.shortcuts = c.shortcuts;
    installation_.record.serverPaths = c.serverPaths;
    // The run before has removed the uninstaller's own file, so it is put back for this one.
    ASSERT_TRUE(sandbox_.Write(installation_.ownPath, "stand-in", 0755));
    RunWithLog(c.logLines);
    EXPECT_TRUE(sandbox_.Exists(victim)) << c.name;
    EXPECT_TRUE(sandbox_.Exists("/usr/elsewhere/inner.txt")) << c.name;
    EXPECT_TRUE(sandbox_.Exists("/usr/local/share/Velquor/notes.txt")) << c.name;
    EXPECT_TRUE(sandbox_.Exists("/usr/local/share/applications/notes.txt")) << c.name;
    EXPECT_EQ(sandbox_.Read(foreignSettings), QByteArray("[General]\nServerPath=/x\n")) << c.name;
    EXPECT_EQ(sandbox_.Read("/etc/xdg/Velquor/Other.conf"), QByteArray("[General]\nServerPath=/x\n")) << c.name;
    EXPECT_EQ(sandbox_.Read("/etc/xdg/Velquor/Daubery 4.conf"), settingsBefore) << c.name;
    EXPECT_TRUE(sandbox_.DecoyIsUnchanged()) << c.name;
  }
}

TEST_F(RemovalTest, ALoggedSymlinkGoesAndItsTargetStays) {
  const QByteArray link = "/usr/local/share/Velquor/Daubery 4/engine";
  ASSERT_TRUE(sandbox_.MakeLink(sandbox_.DecoyPath(), link));
  const QByteArray fifo = "/usr/local/share/Velquor/pipe";
  ASSERT_TRUE(sandbox_.MakeFolder("/usr/local/share/Velquor"));
  // Nothing writes to this pipe, so a removal that opened it in the usual blocking way would hang
  // here.
  ASSERT_EQ(::mkfifo(sandbox_.Host(fifo).constData(), 0644), 0);
  RunWithLog({link, fifo});
  EXPECT_FALSE(sandbox_.Exists(link));
  EXPECT_TRUE(sandbox_.Exists(fifo));  // neither a file nor a link: left
  EXPECT_TRUE(sandbox_.DecoyIsUnchanged());
}

TEST_F(RemovalTest, TheEnginePathGoesAndTheUsersKeysStay) {
  const QByteArray settings = "/home/tester/.config/Velquor/Daubery 4.conf";
  ASSERT_TRUE(sandbox_.Write(settings, "[General]\nServerPath=/usr/local/bin/daubery\n\n"
                                       "[FilterDialog]\nAnalyticsEnabled=true\nJpegQuality=11\n"));
  ASSERT_TRUE(sandbox_.Write("/etc/xdg/Velquor/Daubery 4.conf", "[General]\nServerPath=/usr/local/bin/daubery\n"));
  for (const QByteArray& root : {QByteArray("/home/tester/.config/Velquor"), QByteArray("/etc/xdg/Velquor")}) {
    installation_.settingsRoots.append(root);
    installation_.tree.AddRoot(root);
  }
  installation_.record.serverPaths = {{settings, "ServerPath"}, {"/etc/xdg/Velquor/Daubery 4.conf", "ServerPath"}};
  RunWithLog({});
  {
    // QSettings reads keys of [General] without a group name, so plain ServerPath is the key that
    // the record asked to remove.
    QSettings kept(sandbox_.HostName(settings), QSettings::IniFormat);
    EXPECT_FALSE(kept.contains(QStringLiteral("ServerPath")));
    EXPECT_EQ(kept.value(QStringLiteral("FilterDialog/AnalyticsEnabled")).toString(), QStringLiteral("true"));
    EXPECT_EQ(kept.value(QStringLiteral("FilterDialog/JpegQuality")).toInt(), 11);
  }
  EXPECT_FALSE(sandbox_.Exists("/etc/xdg/Velquor/Daubery 4.conf"));  // left empty
  EXPECT_TRUE(sandbox_.Exists("/etc/xdg/Velquor"));                  // a root stays
}

TEST_F(RemovalTest, AllowedSettingsRootsFollowTheEnvironment) {
  // The list is split at colons. "relative" has no leading slash and "/etc/../x" holds a dot-dot,
  // so both drop out; /opt/conf stays and gets /Velquor behind it. /etc/xdg comes first although
  // neither variable names it.
  qputenv("XDG_CONFIG_DIRS", "/opt/conf:relative:/etc/../x");
  qputenv("XDG_CONFIG_HOME", "/home/tester/.cfg");
  const QList<QByteArray> roots = AllowedSettingsRoots();
  const QList<QByteArray> expected{"/etc/xdg/Velquor", "/opt/conf/Velquor", "/home/tester/.cfg/Velquor"};
  qunsetenv("XDG_CONFIG_DIRS");
  qunsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(roots, expected);
}

}  // namespace
}  // namespace uninstaller
