/*
 * Checks the readers of the two texts that steer an uninstall: the log with one path per line, and
 * the record with its sections. Lines that do not qualify are dropped and reading goes on behind
 * them.
 */
#include "uninstaller/install_records.h"

#include <gtest/gtest.h>

namespace uninstaller {
namespace {

struct LogCase {
  const char* name;
  QByteArray bytes;
  QList<QByteArray> paths;
};

TEST(InstallLogTest, ReadsOnePathPerLine) {
  // A kept line starts with a slash, holds no NUL and is neither too short nor too long: "/" and
  // 5001 bytes go, "/ab" stays. The explicit length 10 is needed, as a plain literal would end at
  // the NUL.
  const LogCase cases[] = {
      {"CRLF", "/a/b\r\n/c/d\r\n", {"/a/b", "/c/d"}},
      {"lone CR line", "/a/b\n\r\n/c\n", {"/a/b", "/c"}},
      {"short lines", "\n/\nx\n/ab\n", {"/ab"}},
      {"last line without LF", "/a/b\n/c/d", {"/a/b", "/c/d"}},
      {"spaces kept", "/a b/ c \n", {"/a b/ c "}},
      {"CR inside kept", "/a\rb\n", {"/a\rb"}},
      {"BOM makes it relative", "\xEF\xBB\xBF/a/b\n/c/d\n", {"/c/d"}},
      {"NUL", QByteArray("/a\0b\n/c/d\n", 10), {"/c/d"}},
      {"relative", "usr/x\n/usr/y\n", {"/usr/y"}},
      {"overlong", QByteArray("/") + QByteArray(5000, 'a') + "\n/ok\n", {"/ok"}},
  };
  for (const LogCase& c : cases) EXPECT_EQ(ReadLogLines(c.bytes), c.paths) << c.name;
}

TEST(InstallLogTest, SplitsTheSameInAnyPieces) {
  QByteArray bytes;
  QList<QByteArray> expected;
  for (int i = 0; i < 10000; ++i) {
    const QByteArray path = "/usr/local/share/Velquor/Daubery 4/file " + QByteArray::number(i);
    bytes += path + (i % 2 ? "\r\n" : "\n");
    expected.append(path);
  }
  EXPECT_EQ(ReadLogLines(bytes), expected);
  QList<QByteArray> pieces;
  LineSplitter splitter([&pieces](const QByteArray& line) {
    if (IsLogPath(line)) pieces.append(line);
  });
  // Seven bytes at a time cut paths and CR LF pairs at changing places, so a CR may arrive one
  // piece before its LF.
  for (int at = 0; at < bytes.size(); at += 7) splitter.Feed(bytes.constData() + at, qMin(7, bytes.size() - at));
  splitter.Finish();
  EXPECT_EQ(pieces, expected);
}

TEST(InstallationRecordTest, ReadsTheSections) {
  const InstallationRecord record = ParseInstallationRecord(
      "[General]\nPrefix=/usr/local\n\n[shortcuts]\n1=/usr/local/share/applications/a b.desktop\n2=\n"
      "[ServerPaths]\n1=/etc/xdg/Velquor/Daubery 4.conf|ServerPath\n2 = \"/x|y\" \n3=nobar\n"
      "[other]\n1=/ignored\n[documentTypes]\r\n1=/usr/local/share/mime/packages/a.xml\r\n");
  EXPECT_EQ(record.prefix, QByteArray("/usr/local"));
  EXPECT_EQ(record.shortcuts, QList<QByteArray>{"/usr/local/share/applications/a b.desktop"});
  // The bar parts file and key, and blanks and quotes around the value are taken off; without a
  // bar the key is empty.
  const QList<QPair<QByteArray, QByteArray>> serverPaths{
      {"/etc/xdg/Velquor/Daubery 4.conf", "ServerPath"}, {"/x", "y"}, {"nobar", ""}};
  EXPECT_EQ(record.serverPaths, serverPaths);
  EXPECT_EQ(record.documentTypes, QList<QByteArray>{"/usr/local/share/mime/packages/a.xml"});
}

TEST(InstallationRecordTest, GarbageGivesNoEntries) {
  QByteArray garbage;
  // The sequence repeats after 251 bytes and holds each value from 0 to 250, so line feeds,
  // brackets and equals signs all occur.
  for (int i = 0; i < 200000; ++i) garbage += char((i * 7919 + 13) % 251);
  const InstallationRecord record = ParseInstallationRecord(garbage);
  EXPECT_TRUE(record.shortcuts.isEmpty());
  EXPECT_TRUE(record.serverPaths.isEmpty());
}

}  // namespace
}  // namespace uninstaller
