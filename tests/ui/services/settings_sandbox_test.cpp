/*
 * Checks that SettingsSandbox redirects settings, user folders and data folders into a temporary
 * folder and undoes it all when destroyed, and that ScopedUILanguage does the same for the
 * interface language. Both tests note the real values first, look at the redirected ones inside a
 * block, and compare again after the block ends.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <memory>

#include "params/data_folders.h"
#include "params/ui_language.h"
#include "services/scoped_ui_language.h"
#include "services/settings_sandbox.h"

namespace {

bool IsInside(const QString& path, const QString& folder) {
  // The added slash makes this a match on whole folder names: "/tmp/ab" is not inside "/tmp/a". A
  // folder does not count as inside itself.
  return QDir::cleanPath(path).startsWith(QDir::cleanPath(folder) + QLatin1Char('/'));
}

TEST(SettingsSandbox, WritesLandInTheTemporaryFolderAndNothingIsLeftAfter) {
  // The real locations have to be read before the sandbox exists, since afterwards the same calls
  // give redirected paths.
  const QString realSettingsFile = QSettings().fileName();
  const QString realIniFile =
      QSettings(QSettings::IniFormat, QSettings::UserScope, "Velquor", "Probe").fileName();
  const QString realDataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  const QString realUserFolder = UserFolder();
  const QString factoryBefore = FactoryDataFolderOverride();
  // A new random key on each run, so finding it in the real settings at the end could only mean
  // that this run wrote it there.
  const QString key = "SandboxProbe/" + QUuid::createUuid().toString(QUuid::WithoutBraces);
  QTemporaryDir factory;

  // Kept outside the block because the path is needed after the sandbox is gone, to see that the
  // folder was removed.
  QString folder;
  {
    SettingsSandbox sandbox(factory.path());
    ASSERT_TRUE(sandbox.IsValid());
    folder = sandbox.Folder();
    {
      QSettings settings;
      settings.setValue(key, 42);
      settings.sync();
      EXPECT_TRUE(IsInside(settings.fileName(), sandbox.SettingsFolder())) << settings.fileName().toStdString();
      EXPECT_TRUE(QFileInfo::exists(settings.fileName()));
    }
    // A second QSettings object reads the value, so the redirection holds for objects created
    // later and not just for the one that wrote it.
    EXPECT_EQ(QSettings().value(key).toInt(), 42);
    EXPECT_TRUE(IsInside(
        QSettings(QSettings::IniFormat, QSettings::UserScope, "Velquor", "Probe").fileName(),
        sandbox.SettingsFolder()));
    EXPECT_EQ(UserFolder(), sandbox.UserFolder()) << "the \"User Folder\" setting";
    EXPECT_TRUE(IsInside(UserDataFolder(), folder));
    EXPECT_TRUE(IsInside(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                         folder));
    EXPECT_TRUE(IsInside(UserAppDataFolder(), folder));
    EXPECT_EQ(FactoryDataFolder(), QFileInfo(factory.path()).absoluteFilePath());
  }

  EXPECT_FALSE(QFileInfo::exists(folder));
  EXPECT_EQ(QSettings().fileName(), realSettingsFile);
  EXPECT_EQ(QSettings(QSettings::IniFormat, QSettings::UserScope, "Velquor", "Probe").fileName(),
            realIniFile);
  EXPECT_FALSE(QSettings().contains(key));
  EXPECT_EQ(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), realDataHome);
  EXPECT_EQ(UserFolder(), realUserFolder);
  EXPECT_EQ(FactoryDataFolderOverride(), factoryBefore);
}

TEST(ScopedUILanguage, ForcesTheLanguageAndGivesItBack) {
  const QString system = UILanguage();
  {
    // Underscore and capitals are normalised: "de_DE" is reported as "de-de".
    ScopedUILanguage german("de_DE");
    EXPECT_EQ(UILanguage(), "de-de");
    {
      ScopedUILanguage japanese("ja-JP");
      EXPECT_EQ(UILanguage(), "ja-jp");
    }
    EXPECT_EQ(UILanguage(), "de-de");
  }
  EXPECT_EQ(UILanguage(), system);
  EXPECT_TRUE(UILanguageOverride().isEmpty());
}

}  // namespace
