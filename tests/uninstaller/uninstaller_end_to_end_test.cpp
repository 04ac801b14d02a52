// The real project installed with DESTDIR into a sandbox, at the system
// prefix and at a prefix in a made-up home, then taken back by the
// installed uninstaller with --root.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDirIterator>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QSet>

#include "app/end_to_end_support.h"
#include "uninstaller/uninstaller_run.h"
#include "uninstaller/uninstaller_sandbox.h"

namespace {

using uninstaller_test::Sandbox;

// One row of the suite. The prefix decides where the files land, and the engine path goes to a
// shared settings file for the system and to one in the home for a single user.
struct InstallKind {
  const char* name;
  const char* prefix;
  const char* settingsFile;  // where the engine path is kept
  bool userFile;             // an unlogged file of the user's in the data folder
};

// googletest finds this through the type's namespace and prints the row's name in messages instead
// of its raw bytes.
void PrintTo(const InstallKind& kind, std::ostream* out) { *out << kind.name; }

const InstallKind kKinds[] = {
    {"system", "/usr/local", "/etc/xdg/Velquor/Daubery 4.conf", false},
    {"per_user", "/home/tester/.local", "/home/tester/.config/Velquor/Daubery 4.conf", true},
};
const QString kHome = QStringLiteral("/home/tester");

bool HasDesktopTools() { return QFileInfo(QStringLiteral("/usr/bin/update-desktop-database")).isExecutable(); }

// Every file and symlink below `folder`, as recorded paths.
QSet<QByteArray> FilesUnder(const Sandbox& sandbox, const QByteArray& folder) {
  QSet<QByteArray> files;
  // Names are taken relative to the sandbox root and get their slash back, which gives the same
  // form as the log's lines.
  QDir root(sandbox.HostName(""));
  // System brings in links whose target does not exist, which a plain Files filter would skip, and
  // Hidden brings in dot files.
  QDirIterator it(sandbox.HostName(folder), QDir::Files | QDir::System | QDir::Hidden,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) files.insert('/' + QFile::encodeName(root.relativeFilePath(it.next())));
  return files;
}

// Each test gets an installation of its own, so it may take it apart. The path helpers give
// recorded paths without the sandbox part; HostName adds that where the test itself opens a file.
class UninstallerEndToEndTest : public ::testing::TestWithParam<InstallKind> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sandbox_.IsValid());
    // An empty process list, so that no running program holds up the uninstall.
    ASSERT_TRUE(sandbox_.MakeFolder("/proc"));
    // The user's own settings beside the engine path the install writes, and
    // a stale engine path it replaces.
    const QByteArray settings = GetParam().settingsFile;
    ASSERT_TRUE(sandbox_.MakeFolder(settings.left(settings.lastIndexOf('/'))));
    if (GetParam().userFile) {
      ASSERT_TRUE(sandbox_.Write(settings,
                                 "[FilterDialog]\nJpegQuality=9\n\n[General]\nServerPath=/x/daubery\n"));
    }
    // Has to come before Install: TakesTheInstallationBack compares against it to see what
    // installing and uninstalling together leave behind.
    before_ = end_to_end::SnapshotFolder(sandbox_.HostName(""));
    Install();
  }
  void TearDown() override { EXPECT_TRUE(sandbox_.DecoyIsUnchanged()); }

  QByteArray Prefix() const { return GetParam().prefix; }
  QByteArray Maker() const { return Prefix() + "/lib/Velquor"; }
  QByteArray Program() const { return Maker() + "/Velquor Daubery 4 Uninstaller"; }
  QByteArray Desktop() const { return Prefix() + "/share/applications/velquor-daubery-4.desktop"; }
  QByteArray PluginFolder() const { return Maker() + "/Daubery 4"; }
  QByteArray EngineLink() const { return PluginFolder() + "/Velquor Daubery 4"; }

  void Install() {
    QProcess install;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // DESTDIR goes in front of the places written to, while the log and the settings still name
    // paths under the plain prefix.
    environment.insert(QStringLiteral("DESTDIR"), sandbox_.HostName(""));
    environment.insert(QStringLiteral("HOME"), kHome);
    // A value from the host would move the user's settings away from /home/tester/.config, where
    // the row expects them.
    environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
    install.setProcessEnvironment(environment);
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(DAUBERY_CMAKE),
                  {QStringLiteral("--install"), QStringLiteral(DAUBERY_BUILD_FOLDER), QStringLiteral("--prefix"),
                   QString::fromLatin1(Prefix())});
    // waitForFinished is also false when the program could not start, so this covers both
    // failures.
    ASSERT_TRUE(install.waitForFinished(300000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();
    if (HasDesktopTools()) {
      // What the packaging's refresh leaves: the cache that names the entry.
      const QString applications = sandbox_.HostName(Prefix() + "/share/applications");
      ASSERT_EQ(QProcess::execute(QStringLiteral("/usr/bin/update-desktop-database"), {applications}), 0);
      // Shows that the cache names the entry now; without this, its absence after the uninstall
      // would prove nothing.
      ASSERT_TRUE(sandbox_.Read(Prefix() + "/share/applications/mimeinfo.cache").contains("velquor-daubery-4.desktop"));
    }
  }

  uninstaller_test::UninstallerRun Uninstall() {
    return uninstaller_test::RunUninstaller(sandbox_.HostName(Program()),
                                            {QStringLiteral("--root"), sandbox_.HostName("")}, "y\n",
                                            uninstaller_test::UninstallerEnvironment(kHome));
  }

  Sandbox sandbox_;
  end_to_end::FolderSnapshot before_;
};

TEST_P(UninstallerEndToEndTest, TheRecordsListWhatLanded) {
  const QByteArray log = sandbox_.Read(Maker() + "/Velquor Daubery 4 Uninstaller.log");
  QSet<QByteArray> logged;
  for (const QByteArray& line : log.split('\n'))
    if (!line.isEmpty()) logged.insert(line);
  QSet<QByteArray> landed = FilesUnder(sandbox_, Prefix());
  // These four are installed but not logged. remove() tells whether the file was in the set, so
  // taking them out also proves that they landed.
  for (const QByteArray& own : {Program(), Maker() + "/Velquor Daubery 4 Uninstaller.log",
                                Maker() + "/Velquor Daubery 4 installation.ini", Desktop()})
    EXPECT_TRUE(landed.remove(own)) << own.constData();
  landed.remove(Prefix() + "/share/applications/mimeinfo.cache");  // the test's own refresh
  std::string unlogged, missing;
  for (const QByteArray& file : landed - logged) unlogged += file.toStdString() + '\n';
  for (const QByteArray& file : logged - landed) missing += file.toStdString() + '\n';
  EXPECT_EQ(unlogged, "");
  EXPECT_EQ(missing, "");
  // Equal sets could still lack the same file, so a few are asked for by name.
  for (const char* file : {"/bin/daubery", "/lib/Velquor/Daubery 4/VelquorDaubery4Filter.so",
                           "/lib/Velquor/Daubery 4/Velquor Daubery 4", "/share/Velquor/EntityResolver.guid",
                           "/share/icons/hicolor/16x16/apps/velquor-daubery-4.png",
                           "/share/icons/hicolor/128x128/apps/velquor-daubery-4.png"})
    EXPECT_TRUE(logged.contains(Prefix() + file)) << file;

  QSettings record(sandbox_.HostName(Maker() + "/Velquor Daubery 4 installation.ini"), QSettings::IniFormat);
  EXPECT_EQ(record.value(QStringLiteral("Prefix")).toString(), QString::fromLatin1(Prefix()));
  EXPECT_EQ(record.value(QStringLiteral("shortcuts/1")).toString(), QString::fromLatin1(Desktop()));
  // File and key share one value with a bar between them, the form that ParseInstallationRecord
  // takes apart.
  EXPECT_EQ(record.value(QStringLiteral("ServerPaths/1")).toString(),
            QString::fromUtf8(GetParam().settingsFile) + QStringLiteral("|ServerPath"));
  // The plug-in finds the installed engine through its link and the setting.
  const QFileInfo link(sandbox_.HostName(EngineLink()));
  EXPECT_TRUE(link.isSymLink());
  // Both sides are resolved, so the comparison holds even if the sandbox itself is reached through
  // a link.
  EXPECT_EQ(link.canonicalFilePath(), QFileInfo(sandbox_.HostName(Prefix() + "/bin/daubery")).canonicalFilePath());
  QSettings settings(sandbox_.HostName(GetParam().settingsFile), QSettings::IniFormat);
  EXPECT_EQ(settings.value(QStringLiteral("ServerPath")).toString(),
            QString::fromLatin1(Prefix() + "/bin/daubery"));
  if (GetParam().userFile) {
    EXPECT_EQ(settings.value(QStringLiteral("FilterDialog/JpegQuality")).toInt(), 9);
  }
  const QByteArray entry = sandbox_.Read(Desktop());
  EXPECT_TRUE(entry.contains("\nExec=\"" + Prefix() + "/bin/daubery\" %F\n")) << entry.constData();
  EXPECT_TRUE(entry.contains("\nIcon=velquor-daubery-4\n"));
  EXPECT_TRUE(entry.contains("\nMimeType=image/jpeg;image/tiff;\n"));
  if (QFileInfo(QStringLiteral("/usr/bin/desktop-file-validate")).isExecutable()) {
    EXPECT_EQ(QProcess::execute(QStringLiteral("/usr/bin/desktop-file-validate"), {sandbox_.HostName(Desktop())}), 0);
  }
  for (const QByteArray& own : {Maker() + "/Velquor Daubery 4 Uninstaller.log",
                                Maker() + "/Velquor Daubery 4 installation.ini"})
  {
    struct stat status;
    ASSERT_EQ(::stat(sandbox_.Host(own).constData(), &status), 0);
    // The mask keeps the set-id and sticky bits in the comparison. The mode matters because the
    // uninstaller refuses records that the group or others may write.
    EXPECT_EQ(status.st_mode & 07777, 0644u) << own.constData();
  }
}

TEST_P(UninstallerEndToEndTest, TakesTheInstallationBack) {
  const QByteArray userFile = Prefix() + "/share/Velquor/Daubery 4/my notes.txt";
  if (GetParam().userFile) {
    ASSERT_TRUE(sandbox_.Write(userFile, "mine"));
  }
  // Read now, because the uninstall removes the log; its lines are checked one by one afterwards.
  const QByteArray log = sandbox_.Read(Maker() + "/Velquor Daubery 4 Uninstaller.log");
  QFile program(sandbox_.HostName(Program()));
  ASSERT_TRUE(program.open(QIODevice::ReadOnly));
  // The program deletes itself in the run, so its bytes are kept for the second run below.
  const QByteArray programBytes = program.readAll();
  program.close();

  const auto run = Uninstall();
  ASSERT_TRUE(run.finished) << run.Describe();
  EXPECT_EQ(run.exitStatus, 0) << run.Describe();
  EXPECT_TRUE(run.output.contains("Uninstall Complete")) << run.Describe();

  for (const QByteArray& line : log.split('\n'))
    if (!line.isEmpty()) {
      EXPECT_FALSE(sandbox_.Exists(line)) << line.constData();
    }
  for (const QByteArray& gone : {Desktop(), Maker(), Prefix() + "/share/Velquor/EntityResolver.guid"})
    EXPECT_FALSE(sandbox_.Exists(gone)) << gone.constData();
  // isSymLink looks at the link itself, so a leftover would be seen although its target is gone.
  EXPECT_FALSE(QFileInfo(sandbox_.HostName(EngineLink())).isSymLink());
  // The user's file decides: with it the folder stays, without it share/Velquor has emptied and
  // goes.
  EXPECT_EQ(sandbox_.Exists(Prefix() + "/share/Velquor"), GetParam().userFile);
  if (GetParam().userFile) {
    EXPECT_EQ(sandbox_.Read(userFile), QByteArray("mine"));
  }
  EXPECT_TRUE(sandbox_.Exists(Prefix() + "/bin"));
  EXPECT_TRUE(sandbox_.Exists(Prefix() + "/share/applications"));
  if (HasDesktopTools()) {
    EXPECT_FALSE(sandbox_.Read(Prefix() + "/share/applications/mimeinfo.cache").contains("velquor-daubery-4.desktop"));
  }
  QSettings settings(sandbox_.HostName(GetParam().settingsFile), QSettings::IniFormat);
  EXPECT_FALSE(settings.contains(QStringLiteral("ServerPath")));
  if (GetParam().userFile) {
    EXPECT_EQ(settings.value(QStringLiteral("FilterDialog/JpegQuality")).toInt(), 9);
  }
  // The system file held nothing but the engine path and goes with it; the user's keeps
  // JpegQuality and stays.
  EXPECT_EQ(sandbox_.Exists(GetParam().settingsFile), GetParam().userFile);

  // Nothing else changed: what stays are the folders the install made outside
  // a "Velquor" folder, the desktop cache and the user's file.
  const end_to_end::FolderSnapshot after = end_to_end::SnapshotFolder(sandbox_.HostName(""));
  QStringList unexpected;
  for (const QString& change : end_to_end::UnexpectedChanges(before_, after)) {
    // A change is a word, a blank and a path. Taking all from section 1 on keeps paths with blanks
    // whole, such as one with "Daubery 4".
    const QString path = change.section(QLatin1Char(' '), 1);
    const bool plainFolder = change.startsWith(QLatin1String("added ")) &&
                             after.value(path).startsWith(QLatin1String("dir")) &&
                             !path.split(QLatin1Char('/')).contains(QLatin1String("Velquor"));
    // startsWith also accepts the folders above the user's file, as share/Velquor is the beginning
    // of its path. Paths in a snapshot have no leading slash, so one is added here and mid(1)
    // takes one off below.
    const bool expected = plainFolder || path.endsWith(QLatin1String("share/applications/mimeinfo.cache")) ||
                          (GetParam().userFile && QByteArray(Prefix() + "/share/Velquor/Daubery 4/my notes.txt")
                                                      .startsWith('/' + path.toUtf8())) ||
                          path == QString::fromUtf8(GetParam().settingsFile).mid(1);
    if (!expected) unexpected << change;
  }
  EXPECT_EQ(unexpected, QStringList());

  // A second run finds nothing left to remove, and says so the same way.
  ASSERT_TRUE(sandbox_.Write(Program(), programBytes, 0755));
  const auto again = Uninstall();
  ASSERT_TRUE(again.finished) << again.Describe();
  EXPECT_EQ(again.exitStatus, 0);
  EXPECT_TRUE(again.output.contains("Uninstall Complete"));
  EXPECT_EQ(end_to_end::UnexpectedChanges(after, end_to_end::SnapshotFolder(sandbox_.HostName(""))), QStringList());
}

// googletest allows letters, digits and underscores in these names, so a new row must be named in
// the manner of per_user.
INSTANTIATE_TEST_SUITE_P(Prefixes, UninstallerEndToEndTest, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<InstallKind>& info) { return info.param.name; });

}  // namespace
