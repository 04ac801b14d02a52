// The settings file and its folder are the user's alone, whoever made them
// and however the settings layer replaces the file.
#include "app/base/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>

namespace {

// Only root can give a file to this id, so the case that needs it is left out for everybody else.
constexpr uid_t kOtherUser = 65534;

// Uses lstat, so a link reports its own mode and not that of its target. The mask drops the file
// type and keeps the permission, set-id and sticky bits. A path that cannot be examined gives 0,
// which no check here expects, so a missing file fails its comparison.
mode_t ModeOf(const QString& path) {
  struct stat status {};
  return lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// The mode is set by chmod after the open, because the umask decides what a new file gets, and
// because a file made 0400 could no longer be opened for writing by an ordinary user. Bytes still
// buffered at that point go out through the descriptor that is already open.
bool Write(const QString& path, const QByteArray& bytes, mode_t mode) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() &&
         chmod(QFile::encodeName(path).constData(), mode) == 0;
}

QByteArray Read(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Case {
  const char* what;
  // The spelling drives the setup in the test: what follows "file " is parsed as an octal mode,
  // and the other words are compared whole.
  const char* before;  // "nothing", "folder 0755", "file 0644", "file 0400", "link",
                       // "folder link", "foreign file"
  bool kept;
  // The folder link asks for neither mode, since lstat on the folder would only describe the link.
  mode_t folderMode;   // after; 0: not asked
  mode_t fileMode;     // after
};

TEST(KeepSettingsFilePrivate, MakesTheFileAndFolderPrivateAndLeavesOthersAlone) {
  // In the rows for the link and for the other user's file the call answers false but the folder
  // still ends as 0700: the folder is tightened even when the file is refused. 0777 is what Linux
  // reports for any link, so that row shows the link is still a link.
  const Case cases[] = {
      {"nothing there yet", "nothing", true, 0700, 0600},
      {"a folder others can read", "folder 0755", true, 0700, 0600},
      {"a file others can read", "file 0644", true, 0700, 0600},
      {"a read-only file", "file 0400", true, 0700, 0600},
      {"a link to a file others can read", "link", false, 0700, 0777},
      {"a link to a folder others can read", "folder link", false, 0, 0},
      {"another user's file", "foreign file", false, 0700, 0644},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString before = QLatin1String(c.before);
    if (before == QLatin1String("foreign file") && geteuid() != 0) continue;  // needs chown
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString folder = home.filePath("Velquor");
    const QString file = folder + "/Daubery 4.conf";
    const QString elsewhere = home.filePath("elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // The mode mkpath leaves depends on the umask, and the check at the end of the loop wants
    // exactly 0755.
    ASSERT_EQ(chmod(QFile::encodeName(elsewhere).constData(), 0755), 0);
    ASSERT_TRUE(Write(elsewhere + "/target.conf", "[General]\nkey=1\n", 0644));
    if (before == QLatin1String("folder link")) {
      ASSERT_EQ(symlink(QFile::encodeName(elsewhere).constData(),
                        QFile::encodeName(folder).constData()), 0);
    } else if (before != QLatin1String("nothing")) {
      ASSERT_EQ(mkdir(QFile::encodeName(folder).constData(), 0755), 0);
    }
    if (before.startsWith(QLatin1String("file "))) {
      // For "file 0400", mid(5) is "0400", which read in base 8 is the mode 0400.
      ASSERT_TRUE(Write(file, "[General]\nkey=1\n", mode_t(before.mid(5).toUInt(nullptr, 8))));
    }
    if (before == QLatin1String("link")) {
      ASSERT_EQ(symlink(QFile::encodeName(elsewhere + "/target.conf").constData(),
                        QFile::encodeName(file).constData()), 0);
    }
    if (before == QLatin1String("foreign file")) {
      ASSERT_TRUE(Write(file, "[General]\nkey=1\n", 0644));
      ASSERT_EQ(chown(QFile::encodeName(file).constData(), kOtherUser, kOtherUser), 0);
    }

    EXPECT_EQ(KeepSettingsFilePrivate(file), c.kept);
    if (c.folderMode != 0) {
      EXPECT_EQ(ModeOf(folder), c.folderMode);
    }
    if (c.fileMode != 0) {
      EXPECT_EQ(ModeOf(file), c.fileMode);
    }
    // What was there stays there; links and their targets are untouched.
    if (before.startsWith(QLatin1String("file ")) || before.endsWith(QLatin1String("file")) ||
        before == QLatin1String("link")) {
      EXPECT_EQ(Read(file), QByteArray("[General]\nkey=1\n"));
    }
    // Checked in every case, as this folder and its file are the targets of the two links: a chmod
    // that followed a link would show here.
    EXPECT_EQ(ModeOf(elsewhere), mode_t(0755));
    EXPECT_EQ(ModeOf(elsewhere + "/target.conf"), mode_t(0644));
  }
}

// The privacy call is made once, before any write, and is not repeated, so the mode has to survive
// each rewrite by itself. The second round starts from the file that the first round's QSettings
// left behind.
TEST(KeepSettingsFilePrivate, TheModeOutlivesTheSettingsLayersWrites) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const QString file = home.filePath("Velquor/Daubery 4.conf");
  ASSERT_TRUE(KeepSettingsFilePrivate(file));
  for (int write = 0; write < 2; ++write) {
    {
      QSettings settings(file, QSettings::IniFormat);
      settings.setValue("Photo Sharing/Secret", QString("s%1").arg(write));
      settings.sync();
      ASSERT_EQ(settings.status(), QSettings::NoError);
    }
    EXPECT_EQ(ModeOf(file), mode_t(0600)) << "after write " << write;
    // Shows that the write got through; a file that was never written would also have kept 0600.
    EXPECT_EQ(QSettings(file, QSettings::IniFormat).value("Photo Sharing/Secret").toString(),
              QString("s%1").arg(write));
  }
}

TEST(KeepSettingsFilePrivate, TheApplicationObjectWritesItsSettingsPrivately) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Every folder the settings could be placed in points into the temporary home, so the real
  // user's settings are neither read nor changed.
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "HOME"})
    environment.insert(name, home.path());
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  environment.insert("DAUBERY_PROBE_SCENARIO", "no-window");
  environment.insert("DAUBERY_PROBE_NAME", "Daubery settings probe");
  QProcess probe;
  probe.setProcessEnvironment(environment);
  // A umask that would leave the file readable by all. The probe ends at
  // once: this build has no window.
  probe.setProgram(QStringLiteral("/bin/sh"));
  // The argument after the script becomes $0, so the shell sets the umask and then replaces itself
  // with the probe. The exit status seen below is therefore the probe's own, and the quotes keep a
  // path with spaces whole.
  probe.setArguments({"-c", "umask 022; exec \"$0\"", DAUBERY_APPLICATION_PROBE});
  probe.start();
  ASSERT_TRUE(probe.waitForFinished(120000));
  // Its exit code is the window's business; the settings were written before.
  EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit) << probe.readAllStandardError().toStdString();

  const QString file = home.filePath("Velquor/Daubery 4.conf");
  // Without this key the mode checks below could pass on a file that was created but never filled.
  EXPECT_TRUE(QSettings(file, QSettings::IniFormat).contains("FilterDialog/Enable High DPI"))
      << Read(file).toStdString();
  EXPECT_EQ(ModeOf(file), mode_t(0600));
  EXPECT_EQ(ModeOf(home.filePath("Velquor")), mode_t(0700));
}

}  // namespace
