/*
 * Builds small preset trees on disk and checks what ScanPresetTree reports for them: which files
 * count, in what order, under which keys, and with which recent flag and header values. The scan
 * takes a folder, whether it is the user tree, a test for keys to skip, and a language. Keys join
 * a tree mark, ">" for factory or "<" for user, to the path below the scanned folder, so most
 * checks compare key lists. Other tests cover missing folders, link loops and the file name test
 * the suffix rule rests on.
 */
#include "presets/store/preset_folder_scan.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include "presets/store/preset_tree_support.h"
#include "presets/store/setting_entry.h"

namespace {

const QString kEnglish = QStringLiteral("en-us");

// Keeps the scan's order and any duplicates, so comparing the list also shows a wrong order or a
// file reported twice.
QStringList Keys(const QVector<ScannedPreset>& found) {
  QStringList keys;
  for (const ScannedPreset& p : found) keys.append(p.key);
  return keys;
}

class PresetFolderScanTest : public ::testing::Test {
 protected:
  // Only the two paths are set here. The folders come into being when a test writes a preset below
  // them, and NoFolderGivesNoScan needs the factory folder to be absent.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    factory = dir.filePath(QStringLiteral("data/Daubery"));
    user = dir.filePath(QStringLiteral("user/Daubery"));
  }

  QTemporaryDir dir;
  QString factory;
  QString user;
};

TEST_F(PresetFolderScanTest, FactoryTreeInNameOrderFolderByFolder) {
  // Written out of name order, so the sorted result below must come from the scan and not from the
  // order of creation.
  for (const char* path : {"/Oil/b.f1s", "/Oil/a.f1s", "/Ink/X.F1S", "/top.f1s", "/Oil/Deep/c.f1s",
                           "/Ink/Pen.F1s"}) {
    ASSERT_TRUE(WriteTreePreset(factory, QString::fromLatin1(path)));
  }
  ASSERT_TRUE(WriteTreeFile(factory, QStringLiteral("/Oil/notes.txt")));
  ASSERT_TRUE(WriteTreeFile(factory, QStringLiteral("/Oil/a.f1s.bak")));
  // A folder whose name looks like a preset is a folder.
  ASSERT_TRUE(WriteTreePreset(factory, QStringLiteral("/Odd.f1s/inner.f1s")));

  // The empty function in third place means that no key is treated as known.
  const QVector<ScannedPreset> found = ScanPresetTree(factory, false, {}, kEnglish);
  // Each folder's files, then its sub-folders, all by name (code units:
  // capitals first); the suffix matched in any case.
  EXPECT_EQ(Keys(found), (QStringList{">/top.f1s", ">/Ink/Pen.F1s", ">/Ink/X.F1S", ">/Odd.f1s/inner.f1s",
                                      ">/Oil/a.f1s", ">/Oil/b.f1s", ">/Oil/Deep/c.f1s"}));
  for (const ScannedPreset& p : found) {
    EXPECT_TRUE(p.headerRead) << p.key.toStdString();
    EXPECT_FALSE(p.isUser);
    EXPECT_FALSE(p.recent);
    EXPECT_EQ(p.key, MakeSettingKey(p.relativePath, false, false));
  }
}

TEST_F(PresetFolderScanTest, UserTreeKeysRecentFlagsAndHeaders) {
  ASSERT_TRUE(WriteTreePreset(user, QStringLiteral("/Portraits/p.f1s"), QStringLiteral("Soft"), Code::FiIN,
                              QStringLiteral("Gentle")));
  ASSERT_TRUE(WriteTreePreset(user, QStringLiteral("/Portraits/Recently Used/r.f1s")));
  ASSERT_TRUE(WriteTreePreset(user, QStringLiteral("/Recently Used/2024_01_02_03_04_05.f1s")));
  ASSERT_TRUE(WriteTreePreset(user, QStringLiteral("/Recently Used/Old/o.f1s")));
  ASSERT_TRUE(WriteTreePreset(user, QStringLiteral("/Recently Used Not/n.f1s")));
  // The default bytes are no preset, so this file passes the name test but its header is refused.
  ASSERT_TRUE(WriteTreeFile(user, QStringLiteral("/broken.f1s")));

  struct Expected {
    const char* key;
    bool recent;
    bool headerRead;
  };
  const Expected expected[] = {
      // Refused header: out of the catalogue, its key still in the order.
      {"</broken.f1s", false, false},
      {"</Portraits/p.f1s", false, true},
      // A "Recently Used" folder deeper down counts too ...
      {"</Portraits/Recently Used/r.f1s", true, true},
      {"</Recently Used/2024_01_02_03_04_05.f1s", true, true},
      // ... but only for the files directly in it.
      {"</Recently Used/Old/o.f1s", false, true},
      {"</Recently Used Not/n.f1s", false, true},
  };
  const QVector<ScannedPreset> found = ScanPresetTree(user, true, {}, kEnglish);
  // Must be an ASSERT: the loop runs to the size of found and indexes expected with it, so extra
  // results would read past the array.
  ASSERT_EQ(found.size(), int(std::size(expected)));
  for (int i = 0; i < found.size(); ++i) {
    SCOPED_TRACE(expected[i].key);
    EXPECT_EQ(found[i].key, QString::fromUtf8(expected[i].key));
    EXPECT_EQ(found[i].recent, expected[i].recent);
    EXPECT_EQ(found[i].headerRead, expected[i].headerRead);
    EXPECT_TRUE(found[i].isUser);
    // The mark depends on the tree alone; recent entries carry "<" as well.
    EXPECT_EQ(found[i].key, QLatin1Char('<') + found[i].relativePath);
  }
  // A refused header leaves the texts empty. The preset at index 1 shows the values of a header
  // that was read.
  EXPECT_TRUE(found[0].name.isEmpty());
  EXPECT_EQ(found[1].name, QStringLiteral("Soft"));
  EXPECT_EQ(found[1].category, QStringLiteral("Tests"));
  EXPECT_EQ(found[1].description, QStringLiteral("Gentle"));
  EXPECT_EQ(found[1].filterMode, Code::FiIN);
}

// The mark is what keeps a user preset from colliding with a factory preset at the same path.
TEST_F(PresetFolderScanTest, SameRelativePathInBothTreesGivesTwoKeys) {
  ASSERT_TRUE(WriteTreePreset(factory, QStringLiteral("/Oil/a.f1s")));
  ASSERT_TRUE(WriteTreePreset(user, QStringLiteral("/Oil/a.f1s")));
  const QStringList keys =
      Keys(ScanPresetTree(factory, false, {}, kEnglish)) + Keys(ScanPresetTree(user, true, {}, kEnglish));
  EXPECT_EQ(keys, (QStringList{">/Oil/a.f1s", "</Oil/a.f1s"}));
}

TEST_F(PresetFolderScanTest, KnownKeysAreSkippedUnread) {
  ASSERT_TRUE(WriteTreePreset(user, QStringLiteral("/a.f1s")));
  ASSERT_TRUE(WriteTreePreset(user, QStringLiteral("/Recently Used/r.f1s")));
  QSet<QString> known;
  // Collects the keys from a first full scan, including one for a recent preset, so the second
  // scan asks about exactly the keys it would otherwise return.
  for (const QString& key : Keys(ScanPresetTree(user, true, {}, kEnglish))) known.insert(key);
  const auto isKnown = [&](const QString& key) { return known.contains(key); };

  EXPECT_TRUE(ScanPresetTree(user, true, isKnown, kEnglish).isEmpty());
  ASSERT_TRUE(WriteTreePreset(user, QStringLiteral("/Recently Used/s.f1s")));
  // Of the two files now in Recently Used just the new one comes back, so skipping works per file
  // and not per folder.
  EXPECT_EQ(Keys(ScanPresetTree(user, true, isKnown, kEnglish)), QStringList{"</Recently Used/s.f1s"});
}

TEST_F(PresetFolderScanTest, RelativePathsDoNotDependOnTheFolderText) {
  // The preset folder's own text repeated below it stays in the path.
  const QString nested = QLatin1Char('/') + factory.mid(1) + QStringLiteral("/a.f1s");
  ASSERT_TRUE(WriteTreePreset(factory, nested));
  ASSERT_TRUE(WriteTreePreset(factory, QStringLiteral("/b.f1s")));
  const QStringList expected{">/b.f1s", QLatin1Char('>') + nested};
  EXPECT_EQ(Keys(ScanPresetTree(factory, false, {}, kEnglish)), expected);
  // Extra slashes at the end of the folder must not shift where the relative path begins; it still
  // starts with one slash.
  EXPECT_EQ(Keys(ScanPresetTree(factory + QStringLiteral("//"), false, {}, kEnglish)), expected);
}

TEST_F(PresetFolderScanTest, NoFolderGivesNoScan) {
  // Files at the root of the temporary folder would be found if an empty
  // folder text were taken for the current or the root folder.
  ASSERT_TRUE(WriteTreePreset(dir.path(), QStringLiteral("/stray.f1s")));
  const QString current = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir.path()));
  EXPECT_TRUE(ScanPresetTree(QString(), false, {}, kEnglish).isEmpty());
  // Put back at once, because the current folder is shared by the whole process and the temporary
  // one is about to be deleted.
  QDir::setCurrent(current);
  EXPECT_TRUE(ScanPresetTree(factory, false, {}, kEnglish).isEmpty());
  ASSERT_TRUE(WriteTreePreset(dir.path(), QStringLiteral("/plain/file.f1s")));
  // A regular file given as the folder yields nothing, even though its own name is that of a
  // preset.
  EXPECT_TRUE(ScanPresetTree(dir.filePath(QStringLiteral("plain/file.f1s")), false, {}, kEnglish).isEmpty());
}

TEST_F(PresetFolderScanTest, LinkLoopsEndAndEachFolderIsReadOnce) {
  ASSERT_TRUE(WriteTreePreset(user, QStringLiteral("/a/x.f1s")));
  ASSERT_TRUE(WriteTreePreset(user, QStringLiteral("/b/y.f1s")));
  // Three kinds of repeat: a/self leads back to its own parent, b/top to the scanned folder
  // itself, and c is a second way into b.
  ASSERT_TRUE(QFile::link(user + QStringLiteral("/a"), user + QStringLiteral("/a/self")));
  ASSERT_TRUE(QFile::link(user, user + QStringLiteral("/b/top")));
  ASSERT_TRUE(QFile::link(user + QStringLiteral("/b"), user + QStringLiteral("/c")));
  // A link to a preset file is a preset file.
  ASSERT_TRUE(QFile::link(user + QStringLiteral("/a/x.f1s"), user + QStringLiteral("/b/z.f1s")));

  // Folders go by name, so b is read before c and its files are listed under /b; c then adds
  // nothing. The file link z.f1s is listed besides its target x.f1s, so it is folders, not files,
  // that are reported once.
  EXPECT_EQ(Keys(ScanPresetTree(user, true, {}, kEnglish)),
            (QStringList{"</a/x.f1s", "</b/y.f1s", "</b/z.f1s"}));
}

TEST(PresetFileNameTest, SuffixInAnyCase) {
  struct Case {
    const char* name;
    bool preset;
  };
  // A bare ".f1s" counts, as nothing is required before the suffix, but "f1s" lacks the dot. The
  // last name has a letter l where the suffix has the digit 1.
  const Case cases[] = {{"a.f1s", true},     {"a.F1S", true},   {"a.F1s", true}, {".f1s", true},
                        {"a.f1s.bak", false}, {"a_f1s", false}, {"f1s", false},  {"a.fls", false}};
  for (const Case& c : cases) EXPECT_EQ(IsPresetFileName(QString::fromLatin1(c.name)), c.preset) << c.name;
}

}  // namespace
