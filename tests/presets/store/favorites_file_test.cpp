// "Fav.dat": its bytes, what reading marks, and when reading rewrites it.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "presets/store/catalogue_test_support.h"
#include "presets/store/favorites_file.h"

namespace {

// The map iterates in key order, so the result is sorted and can be compared with the lines of a
// freshly written file.
QStringList Favourites(const Catalogue& catalogue) {
  QStringList keys;
  for (auto it = catalogue.constBegin(); it != catalogue.constEnd(); ++it)
    if (it.value()->favourite) keys << it.key();
  return keys;
}

class FavoritesFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    // The entries are added in an order that differs from key order, and two keys need multi-byte
    // UTF-8, so both the sorting and the encoding show in the file's bytes.
    c_.Add("Pen", "Fine Pen", "/Ink/Pen__Fine Pen.f1s", {}, false, false, 0);
    c_.Add("Études", "é", "/Études/é.f1s", {}, true, false, 0);
    c_.Add("山水", "山水", "/山水/山水.f1s", {}, true, false, 0);
    c_.Add("Recently Used", "r", "/Recently Used/r.f1s", {}, false, true, 0);
  }
  QString FavoritesPath() const { return folder_.filePath(QStringLiteral("Fav.dat")); }
  // Changes the entry behind the shared pointer. The key must be in the catalogue, because value()
  // gives a null pointer for an unknown one.
  void Mark(const QString& key, bool on) { c_.catalogue.value(key)->favourite = on; }
  // Copies the entries themselves and not just the map, whose values are shared pointers;
  // otherwise marks set by a read would show up in c_ as well.
  Catalogue Fresh() const {
    Catalogue fresh;
    for (auto it = c_.catalogue.constBegin(); it != c_.catalogue.constEnd(); ++it)
      fresh.insert(it.key(), std::make_shared<SettingEntry>(*it.value()));
    // Clears the flag on the copies only, so that each mark found after a read came from the file.
    for (auto& entry : fresh) entry->favourite = false;
    return fresh;
  }

  QTemporaryDir folder_;
  OrderedCatalogue c_;
};

TEST_F(FavoritesFileTest, WritesSortedUtf8KeysEndedByCrLf) {
  for (const QString& key : c_.keyOrder) Mark(key, true);
  ASSERT_TRUE(WriteFavoritesFile(FavoritesPath(), c_.catalogue));
  // "<" before ">", then UTF-16 order within each group.
  EXPECT_EQ(ReadBytes(FavoritesPath()),
            QByteArray("</Recently Used/r.f1s\r\n"
                       "</\xC3\x89tudes/\xC3\xA9.f1s\r\n"
                       "</\xE5\xB1\xB1\xE6\xB0\xB4/\xE5\xB1\xB1\xE6\xB0\xB4.f1s\r\n"
                       ">/Ink/Pen__Fine Pen.f1s\r\n"));

  Catalogue fresh = Fresh();
  // Reading the file back marks the same keys, and as no line is stale the file is left alone.
  const FavoritesReading reading = ReadFavoritesFile(FavoritesPath(), fresh);
  EXPECT_EQ(Favourites(fresh), Favourites(c_.catalogue));
  EXPECT_EQ(reading.marked, Favourites(c_.catalogue));
  EXPECT_FALSE(reading.rewritten);
}

TEST_F(FavoritesFileTest, WithoutFavouritesTheFileIsEmpty) {
  // Old content shows that writing replaces the file and does not append to it.
  ASSERT_TRUE(WriteBytes(FavoritesPath(), "old\r\n"));
  ASSERT_TRUE(WriteFavoritesFile(FavoritesPath(), c_.catalogue));
  EXPECT_EQ(ReadBytes(FavoritesPath()), QByteArray());
}

TEST_F(FavoritesFileTest, TwoTogglesLeaveTheFileByteIdentical) {
  // One favourite stays on throughout, so the comparison is between files with content and not
  // between two empty ones.
  Mark("</Études/é.f1s", true);
  ASSERT_TRUE(WriteFavoritesFile(FavoritesPath(), c_.catalogue));
  const QByteArray before = ReadBytes(FavoritesPath());
  Mark(">/Ink/Pen__Fine Pen.f1s", true);
  ASSERT_TRUE(WriteFavoritesFile(FavoritesPath(), c_.catalogue));
  EXPECT_NE(ReadBytes(FavoritesPath()), before);
  Mark(">/Ink/Pen__Fine Pen.f1s", false);
  ASSERT_TRUE(WriteFavoritesFile(FavoritesPath(), c_.catalogue));
  EXPECT_EQ(ReadBytes(FavoritesPath()), before);
}

// A file on disk, the favourites it marks, and whether reading rewrote it
// (then to exactly the marked keys).
struct ReadCase {
  const char* what;
  QByteArray file;
  // Listed in key order, since it is compared with the catalogue's favourites as well as with the
  // reading.
  QStringList marked;
  bool rewritten;
};

// Only a line that matches no key, empty lines included, causes a rewrite. Bare LF ends, a missing
// last end and repeated keys are tolerated and stay in the file as they are.
const ReadCase kReadCases[] = {
    {"LF line ends are read too", "</Recently Used/r.f1s\n>/Ink/Pen__Fine Pen.f1s\n",
     {"</Recently Used/r.f1s", ">/Ink/Pen__Fine Pen.f1s"}, false},
    {"the last line may lack its end", "</Recently Used/r.f1s\r\n>/Ink/Pen__Fine Pen.f1s",
     {"</Recently Used/r.f1s", ">/Ink/Pen__Fine Pen.f1s"}, false},
    {"a key listed twice is marked once and not rewritten",
     ">/Ink/Pen__Fine Pen.f1s\r\n>/Ink/Pen__Fine Pen.f1s\r\n", {">/Ink/Pen__Fine Pen.f1s"}, false},
    {"a deleted preset's line is dropped", "</gone.f1s\r\n>/Ink/Pen__Fine Pen.f1s\r\n",
     {">/Ink/Pen__Fine Pen.f1s"}, true},
    {"an empty line is dropped", "\r\n>/Ink/Pen__Fine Pen.f1s\r\n", {">/Ink/Pen__Fine Pen.f1s"}, true},
    {"a lone line end is an empty line", "\n", {}, true},
    {"a case difference does not match", ">/ink/pen__fine pen.f1s\r\n", {}, true},
    {"Latin-1 bytes are not UTF-8", "</\xC9tudes/\xE9.f1s\r\n", {}, true},
    {"an empty file marks nothing", "", {}, false},
};

TEST_F(FavoritesFileTest, ReadsMarksAndRewritesOnlyWhenALineIsStale) {
  for (const ReadCase& c : kReadCases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(WriteBytes(FavoritesPath(), c.file));
    // A new copy for each case keeps marks from the previous one out.
    Catalogue fresh = Fresh();
    const FavoritesReading reading = ReadFavoritesFile(FavoritesPath(), fresh);
    EXPECT_EQ(reading.marked, c.marked);
    EXPECT_EQ(Favourites(fresh), c.marked);  // file order is key order here
    EXPECT_EQ(reading.rewritten, c.rewritten);
    if (c.rewritten) {
      QByteArray expected;
      // A rewrite always ends lines with CR LF. When nothing was marked, as for the single "\n",
      // the expected file has no bytes.
      for (const QString& key : Favourites(fresh)) expected += key.toUtf8() + "\r\n";
      EXPECT_EQ(ReadBytes(FavoritesPath()), expected);
    } else {
      EXPECT_EQ(ReadBytes(FavoritesPath()), c.file);
    }
  }
}

TEST_F(FavoritesFileTest, NeverClearsAFlagAndAMissingFileMarksNothing) {
  // The flag is set in memory only and no file exists: reading must neither clear the flag nor
  // create the file.
  Mark("</Recently Used/r.f1s", true);
  const FavoritesReading reading = ReadFavoritesFile(FavoritesPath(), c_.catalogue);
  EXPECT_TRUE(reading.marked.isEmpty());
  EXPECT_FALSE(QFile::exists(FavoritesPath()));
  EXPECT_EQ(Favourites(c_.catalogue), QStringList{"</Recently Used/r.f1s"});
  // An empty path behaves like a missing file.
  EXPECT_TRUE(ReadFavoritesFile(QString(), c_.catalogue).marked.isEmpty());
}

TEST_F(FavoritesFileTest, ALargeBinaryFileIsReadAndRewritten) {
  // 10 MB of bytes in a fixed pseudo-random order, with a real key inside.
  QByteArray junk(10 * 1024 * 1024, '\0');
  // The generator only shifts and XORs its state, so it must not start at zero or it would stay
  // there.
  quint32 state = 2463534242u;
  for (char& byte : junk) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = char(state);
  }
  // The leading "\n" ends whatever junk line precedes it, so the key stands alone on its line in
  // the middle of the file.
  junk.insert(junk.size() / 2, "\n>/Ink/Pen__Fine Pen.f1s\r\n");
  ASSERT_TRUE(WriteBytes(FavoritesPath(), junk));
  Catalogue fresh = Fresh();
  const FavoritesReading reading = ReadFavoritesFile(FavoritesPath(), fresh);
  EXPECT_EQ(reading.marked, QStringList{">/Ink/Pen__Fine Pen.f1s"});
  EXPECT_TRUE(reading.rewritten);
  // Of the whole junk only the one matching line remains.
  EXPECT_EQ(ReadBytes(FavoritesPath()), QByteArray(">/Ink/Pen__Fine Pen.f1s\r\n"));
}

TEST_F(FavoritesFileTest, AFileAboveTheBoundIsReadOnlyThatFar) {
  // The 'x' run leaves three bytes below the bound, which take the "\n" and the first two
  // characters of the key. That cut-off piece matches no preset.
  QByteArray text(kMaxFavoritesBytes - 3, 'x');
  text += "\n>/Ink/Pen__Fine Pen.f1s\r\n";  // crosses the bound: not read
  ASSERT_TRUE(WriteBytes(FavoritesPath(), text));
  Catalogue fresh = Fresh();
  const FavoritesReading reading = ReadFavoritesFile(FavoritesPath(), fresh);
  EXPECT_TRUE(reading.marked.isEmpty());
  // Both the 'x' line and the cut-off key are stale, so the file is rewritten, and with nothing
  // marked it becomes empty.
  EXPECT_TRUE(reading.rewritten);
  EXPECT_EQ(ReadBytes(FavoritesPath()), QByteArray());
}

TEST_F(FavoritesFileTest, AFailedWriteKeepsTheOldFile) {
  ASSERT_TRUE(WriteBytes(FavoritesPath(), "old\r\n"));
  // Only the folder loses its write permission; the file keeps its own, so the failure has to come
  // from the folder.
  ASSERT_TRUE(QFile::setPermissions(folder_.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
  if (!QFileInfo(folder_.path()).isWritable()) {  // root writes anyway
    Mark(">/Ink/Pen__Fine Pen.f1s", true);
    EXPECT_FALSE(WriteFavoritesFile(FavoritesPath(), c_.catalogue));
    EXPECT_EQ(ReadBytes(FavoritesPath()), QByteArray("old\r\n"));
  }
  // Given back so that the temporary folder can be removed at the end.
  QFile::setPermissions(folder_.path(),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  // An empty path is reported as a failed write.
  EXPECT_FALSE(WriteFavoritesFile(QString(), c_.catalogue));
}

}  // namespace
