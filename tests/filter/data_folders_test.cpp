/*
 * Checks how the factory folder and the user folder are chosen, and what comes back when a folder
 * can't be used. The factory folder comes from a set path, an environment variable or the build
 * tree; the user folder comes from a setting or the application data folder. All of these are
 * process-wide, so the fixture clears them after each test.
 */
#include "params/data_folders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include "filter/general_filter.h"
#include "params/qt_printers.h"
#include "params/settings_keys.h"
#include "test_folders.h"

namespace {

class DataFoldersTest : public ::testing::Test {
 protected:
  void TearDown() override {
    SetFactoryDataFolder(QString());
    qunsetenv("DAUBERY_DATA_DIR");
    QSettings().remove(SettingsKeys::kUserFolder);
  }
};

TEST_F(DataFoldersTest, FactoryFolderIsEmptyWhenItDoesNotExist) {
  const QString missing = TestRoot() + "/no-such-folder";
  SetFactoryDataFolder(missing);
  // A set folder that is missing gives an empty path. There is no fall back to the build tree's
  // data folder, though that one exists for this binary.
  EXPECT_EQ(FactoryDataFolder(), QString());

  const QString present = NewTestFolder("factory");
  SetFactoryDataFolder(present);
  EXPECT_EQ(FactoryDataFolder(), QFileInfo(present).absoluteFilePath());
}

TEST_F(DataFoldersTest, RunFromTheBuildTreeTheBuildsDataFolderIsTheFactoryFolder) {
  EXPECT_EQ(FactoryDataFolder(), QFileInfo(DAUBERY_BINARY_DIR "/data").absoluteFilePath());
  EXPECT_TRUE(QFileInfo::exists(FactoryDataFolder() + "/Daubery/Default__Factory Default.f1s"));
}

TEST_F(DataFoldersTest, EnvironmentNamesTheFactoryFolderUnlessOneIsSet) {
  const QString fromEnvironment = NewTestFolder("env");
  const QString fromSetter = NewTestFolder("setter");
  qputenv("DAUBERY_DATA_DIR", QFile::encodeName(fromEnvironment));
  EXPECT_EQ(FactoryDataFolder(), fromEnvironment);
  // The variable is still set here, so the next check shows that the setter wins over it.
  SetFactoryDataFolder(fromSetter);
  EXPECT_EQ(FactoryDataFolder(), fromSetter);
}

TEST_F(DataFoldersTest, UserFolderSettingDecidesWhereUserDataGoes) {
  EXPECT_EQ(UserFolder(), UserAppDataFolder());
  EXPECT_TRUE(UserAppDataFolder().startsWith(TestRoot()));

  const QString moved = NewTestFolder("moved");
  QSettings().setValue(SettingsKeys::kUserFolder, moved);
  const QString expected = moved + "/Velquor/Daubery 4";
  EXPECT_EQ(UserDataFolder(), expected);
  EXPECT_TRUE(QFileInfo(expected).isDir());
  EXPECT_EQ(GeneralFilter::FilterSettingsFolder(moved), expected);
}

TEST_F(DataFoldersTest, UnusableUserFolderGivesNoPathInsteadOfTheBaseFolder) {
  // A file where the product folder would have to go.
  const QString base = NewTestFolder("blocked");
  QFile blocker(base + "/Velquor");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();

  const struct {
    const char* what;
    QString base;
  } cases[] = {{"product folder blocked by a file", base}, {"no base folder", QString()}};
  for (const auto& c : cases) {
    EXPECT_EQ(FilterSettingsFolder(c.base), QString()) << c.what;
    // The same base now arrives through the setting, which must give the same empty result as the
    // direct call.
    QSettings().setValue(SettingsKeys::kUserFolder, c.base);
    EXPECT_EQ(UserDataFolder(), QString()) << c.what;
  }
}

}  // namespace
