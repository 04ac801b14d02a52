// The manifest's writer and reader: the written bytes, the round trip, and
// how the reader takes hand-edited and damaged files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "presets/store/catalogue_test_support.h"
#include "presets/store/manifest_file.h"

namespace {

// Checks the manifest from both ends: WriteManifestFile's exact bytes, and what ReadManifestFile
// makes of good, hand-edited and damaged files. A reading holds a usable flag and its entries;
// Registered files those into an OrderedCatalogue, so keys, order and fields are compared as a
// catalogue holds them. The language tag goes to writer and reader alike because it names the root
// element, and a different tag makes the reading unusable. The last test makes writes fail and
// compares the bytes on disk with those from before.
const QString kEnglish = QStringLiteral("en-us");

// GoogleTest builds a new fixture for each test, so every test starts with an empty folder, which
// QTemporaryDir deletes afterwards.
class ManifestFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder_.isValid()); }
  // Gives the path without creating the file; AMissingFileIsRefused relies on that.
  QString ManifestPath() const { return folder_.filePath(QStringLiteral("manifest.xml")); }

  QTemporaryDir folder_;
};

TEST_F(ManifestFileTest, WritesTheGoldenDocument) {
  const OrderedCatalogue c = ThreeEntryCatalogue();
  ASSERT_TRUE(WriteManifestFile(ManifestPath(), kEnglish, c.keyOrder, c.catalogue));
  // Browser order, not key order; FiIN = 0x4669494E, FiOP = 0x46694F50.
  const QByteArray golden =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<en-us>\n"
      "    <s cat=\"Pen\" set=\"Fine Pen\" tooltip=\"Thin &amp; even &lt;lines&gt;\" user=\"NO\" "
      "recent=\"NO\" filterMode=\"1181305166\" path=\"/Ink/Pen__Fine Pen.f1s\"/>\n"
      "    <s cat=\"Portraits\" set=\"Soft Light\" tooltip=\"Warm &quot;soft&quot; light&#10;for "
      "faces\" user=\"YES\" recent=\"NO\" filterMode=\"1181306704\" "
      "path=\"/Paint/Portraits__Soft Light.f1s\"/>\n"
      "    <s cat=\"Recently Used\" set=\"2024-03-01 10.15.00\" tooltip=\"\" user=\"NO\" "
      "recent=\"YES\" filterMode=\"-7\" path=\"/Recently Used/2024-03-01 10.15.00.f1s\"/>\n"
      "</en-us>\n";
  // The tooltip's line break has to be written as &#10;, since an XML parser turns a literal
  // newline inside an attribute into a space and the text would not survive a round trip.
  EXPECT_EQ(ReadBytes(ManifestPath()).toStdString(), golden.toStdString());
}

TEST_F(ManifestFileTest, ReadsBackTheSameEntriesKeysAndOrder) {
  OrderedCatalogue c = ThreeEntryCatalogue();
  // Adds what the three stock entries may not cover: non-ASCII folder and file names, a capital
  // suffix, a filter mode of 0, and a tab, which XML would read back as a space if it were written
  // raw.
  c.Add(QStringLiteral("Études"), QStringLiteral("山水"), QStringLiteral("/Études/山水.F1S"),
        QStringLiteral("tab\there"), true, false, 0);
  ASSERT_TRUE(WriteManifestFile(ManifestPath(), kEnglish, c.keyOrder, c.catalogue));
  const ManifestReading reading = ReadManifestFile(ManifestPath(), kEnglish);
  EXPECT_TRUE(reading.usable);
  EXPECT_EQ(Describe(Registered(reading)), Describe(c));
}

TEST_F(ManifestFileTest, LeavesOutKeysTheCatalogueDoesNotHold) {
  OrderedCatalogue c = ThreeEntryCatalogue();
  // The first key has no entry in the catalogue. The writer passes over it without failing, so the
  // file holds just the entry for the second key.
  const QStringList listed = {QStringLiteral(">/gone.f1s"), c.keyOrder.at(1)};
  ASSERT_TRUE(WriteManifestFile(ManifestPath(), kEnglish, listed, c.catalogue));
  const ManifestReading reading = ReadManifestFile(ManifestPath(), kEnglish);
  EXPECT_TRUE(reading.usable);
  EXPECT_EQ(Registered(reading).keyOrder, QStringList{c.keyOrder.at(1)});
}

TEST_F(ManifestFileTest, RefusesAManifestOfAnotherLanguage) {
  const OrderedCatalogue c = ThreeEntryCatalogue();
  ASSERT_TRUE(WriteManifestFile(ManifestPath(), kEnglish, c.keyOrder, c.catalogue));
  // The root element is en-us but de-de is asked for, so even well-formed entries are not handed
  // over.
  const ManifestReading reading = ReadManifestFile(ManifestPath(), QStringLiteral("de-de"));
  EXPECT_FALSE(reading.usable);
  EXPECT_TRUE(reading.entries.isEmpty());
}

// A path with no file and an empty path are both unusable, unlike a zero-length file, which the
// table below expects to be usable with no entries.
TEST_F(ManifestFileTest, AMissingFileIsRefused) {
  EXPECT_FALSE(ReadManifestFile(ManifestPath(), kEnglish).usable);
  EXPECT_FALSE(ReadManifestFile(QString(), kEnglish).usable);
}

// What a hand-edited or damaged manifest reads as: usable or not, then each
// entry the catalogue files from it as key|user|recent|filterMode|tooltip.
struct ReadCase {
  const char* what;
  // The raw bytes of the whole file. A QByteArray made from a plain literal ends at the first NUL,
  // so the raw NUL row passes its length, 8, explicitly.
  QByteArray document;
  // The expected usable flag. False does not imply an empty list: entries read before the one that
  // stopped the reader are still expected in the entries field.
  bool result;
  QStringList entries;
};

QByteArray Manifest(const QByteArray& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<en-us>\n" + body + "</en-us>\n";
}

// The path is pasted in unescaped, so a row can put a character reference such as &#0; or a raw
// byte into it. The second argument replaces the user and recent attributes together.
QByteArray Entry(const QByteArray& path, const QByteArray& more = "user=\"YES\" recent=\"NO\"") {
  return "<s cat=\"C\" set=\"N\" tooltip=\"t\" filterMode=\"5\" " + more + " path=\"" + path + "\"/>\n";
}

// A bad entry ends the reading and makes it unusable, but a file that simply breaks off stays
// usable. With /a.f1s, an entry with an empty cat, then /c.f1s, the result is false and only
// /a.f1s is listed. In the expected keys "<" marks user="YES" and ">" anything else; an entry with
// both flags YES keeps the "<" key though its user flag is off. A filterMode of 4294967296 is
// 2^32, too big for a 32-bit int, so it becomes 0, while -1 is kept.
const ReadCase kReadCases[] = {
    {"zero-length file", "", true, {}},
    {"only a declaration", "<?xml version=\"1.0\"?>", true, {}},
    {"empty root", Manifest(""), true, {}},
    {"empty tooltip accepted",
     Manifest("<s cat=\"C\" set=\"N\" tooltip=\"\" user=\"YES\" recent=\"NO\" filterMode=\"5\" "
              "path=\"/a.f1s\"/>\n"),
     true, {"</a.f1s|user|-|5|"}},
    {"missing tooltip accepted",
     Manifest("<s cat=\"C\" set=\"N\" user=\"NO\" recent=\"NO\" filterMode=\"5\" path=\"/a.f1s\"/>\n"),
     true, {">/a.f1s|-|-|5|"}},
    {"empty cat stops after the earlier entries",
     Manifest(Entry("/a.f1s") +
              "<s cat=\"\" set=\"N\" user=\"YES\" recent=\"NO\" filterMode=\"5\" path=\"/b.f1s\"/>\n" +
              Entry("/c.f1s")),
     false, {"</a.f1s|user|-|5|t"}},
    {"missing set stops",
     Manifest(Entry("/a.f1s") + "<s cat=\"C\" user=\"YES\" recent=\"NO\" path=\"/b.f1s\"/>\n"), false,
     {"</a.f1s|user|-|5|t"}},
    {"missing path stops", Manifest("<s cat=\"C\" set=\"N\" user=\"YES\"/>\n"), false, {}},
    {"lower-case yes is not a user preset", Manifest(Entry("/a.f1s", "user=\"yes\" recent=\"yes\"")),
     true, {">/a.f1s|-|-|5|t"}},
    {"user and recent both YES give a recent non-user entry",
     Manifest(Entry("/Recently Used/a.f1s", "user=\"YES\" recent=\"YES\"")), true,
     {"</Recently Used/a.f1s|-|recent|5|t"}},
    {"filterMode abc reads as 0",
     Manifest("<s cat=\"C\" set=\"N\" tooltip=\"t\" user=\"NO\" recent=\"NO\" filterMode=\"abc\" "
              "path=\"/a.f1s\"/>\n"),
     true, {">/a.f1s|-|-|0|t"}},
    {"filterMode beyond 32 bits reads as 0",
     Manifest("<s cat=\"C\" set=\"N\" tooltip=\"t\" user=\"NO\" recent=\"NO\" "
              "filterMode=\"4294967296\" path=\"/a.f1s\"/>\n"),
     true, {">/a.f1s|-|-|0|t"}},
    {"other elements are skipped, nesting does not matter",
     Manifest("<group><s cat=\"C\" set=\"N\" tooltip=\"t\" filterMode=\"-1\" user=\"NO\" "
              "recent=\"NO\" path=\"/deep.f1s\"/></group>\n<note/>\n"),
     true, {">/deep.f1s|-|-|-1|t"}},
    {"a file cut short keeps the entries before the cut",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<en-us>\n" + Entry("/a.f1s") +
         "<s cat=\"C\" set=\"N\" tooltip=\"t", true, {"</a.f1s|user|-|5|t"}},
    {"a root of another language", "<de-de>" + Entry("/a.f1s") + "</de-de>", false, {}},
    {"bad path: leading dots", Manifest(Entry("/a.f1s") + Entry("/../../x.f1s")), false,
     {"</a.f1s|user|-|5|t"}},
    {"bad path: a dot component", Manifest(Entry("/a/./b.f1s")), false, {}},
    {"bad path: an empty component", Manifest(Entry("//etc/x.f1s")), false, {}},
    {"bad path: a NUL", Manifest(Entry("/a&#0;b.f1s")), false, {}},
    {"bad path: a raw NUL", Manifest(Entry(QByteArray("/a\0b.f1s", 8))), false, {}},
    {"bad path: not a preset file", Manifest(Entry("/x.txt")), false, {}},
    {"bad path: not beginning with a slash", Manifest(Entry("x.f1s")), false, {}},
};

TEST_F(ManifestFileTest, ReadsHandEditedAndDamagedFiles) {
  for (const ReadCase& c : kReadCases) {
    SCOPED_TRACE(c.what);
    // Every row overwrites the same file, so a failed write has to end the test; otherwise the
    // previous row's document would be read under this row's name.
    ASSERT_TRUE(WriteBytes(ManifestPath(), c.document));
    const ManifestReading reading = ReadManifestFile(ManifestPath(), kEnglish);
    EXPECT_EQ(reading.usable, c.result);
    const OrderedCatalogue read = Registered(reading);
    QStringList entries;
    for (const QString& key : read.keyOrder) {
      // The pointer is used unchecked, so each key in keyOrder needs an entry in the catalogue.
      const SettingEntry& e = *read.catalogue.value(key);
      // For example, key </a.f1s with user set, recent clear, mode 5 and tooltip t becomes
      // "</a.f1s|user|-|5|t".
      entries << QStringList{key, e.user ? "user" : "-", e.recent ? "recent" : "-",
                             QString::number(e.filterMode), e.description}
                     .join(QLatin1Char('|'));
    }
    EXPECT_EQ(entries, c.entries);
  }
}

TEST_F(ManifestFileTest, AFailedWriteKeepsTheOldFile) {
  const OrderedCatalogue c = ThreeEntryCatalogue();
  ASSERT_TRUE(WriteManifestFile(ManifestPath(), kEnglish, c.keyOrder, c.catalogue));
  const QByteArray before = ReadBytes(ManifestPath());

  // A character XML cannot hold: the writer fails and nothing is replaced.
  OrderedCatalogue bad = c;
  // U+0007 is outside the characters XML 1.0 allows, even as a reference. The other entries are
  // good, so the failure comes from this one alone.
  bad.Add(QStringLiteral("C"), QStringLiteral("bell\x07"), QStringLiteral("/b.f1s"), QString(), true,
          false, 0);
  EXPECT_FALSE(WriteManifestFile(ManifestPath(), kEnglish, bad.keyOrder, bad.catalogue));
  EXPECT_EQ(ReadBytes(ManifestPath()), before);

  // A folder that cannot take the temporary file: the old file stays.
  ASSERT_TRUE(QFile::setPermissions(folder_.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
  const bool writable = QFileInfo(folder_.path()).isWritable();  // root writes anyway
  if (!writable) {
    // An empty key list would give a manifest without entries, so a write that did get through
    // would show up as changed bytes.
    EXPECT_FALSE(WriteManifestFile(ManifestPath(), kEnglish, {}, c.catalogue));
    EXPECT_EQ(ReadBytes(ManifestPath()), before);
  }
  // Write permission has to come back before the fixture ends, or QTemporaryDir could not delete
  // the manifest. The checks above are EXPECT rather than ASSERT, so a failure there still reaches
  // this line.
  QFile::setPermissions(folder_.path(),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  // Neither failed write may leave its temporary file beside the manifest.
  EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files), QStringList{"manifest.xml"});
  EXPECT_FALSE(WriteManifestFile(QString(), kEnglish, c.keyOrder, c.catalogue));
}

}  // namespace
