/*
 * Checks how preset categories and names turn into file names, folders and paths, and how long
 * tool tips are wrapped. The naming steps build on each other: a name is escaped, joined to its
 * category, held to a limit of 255 bytes and appended to a folder. An empty result means the name
 * was refused, and the error text is non-empty in just that case.
 */
#include "presets/preset_file_name.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Ten reserved characters become their position between dashes, control characters become -x and
// two uppercase hex digits, and a leading dot becomes -11-. Blanks are taken in pairs from the
// left, so three give "_ ". In "../../etc" the later dots stay, because they no longer lead the
// name.
TEST(PresetFileNameTest, EscapeTable) {
  const struct { QString in; const char* out; } cases[] = {
      {QStringLiteral("\\:<>/|\"*?'"), "-1--2--3--4--5--6--7--8--9--10-"},
      {QStringLiteral("a-1-b"), "a-1-b"},
      {QStringLiteral("a\\b"), "a-1-b"},
      {QStringLiteral("a b"), "a b"},
      {QStringLiteral("a  b"), "a_b"},
      {QStringLiteral("a   b"), "a_ b"},
      {QStringLiteral("a    b"), "a__b"},
      {QStringLiteral("Öl_Bild-2.x"), "Öl_Bild-2.x"},
      {QStringLiteral("Tab\there"), "Tab-x09-here"},
      {QString::fromUtf8("nul\0x", 5), "nul-x00-x"},
      {QStringLiteral("\x1f"), "-x1F-"},
      {QStringLiteral(".hidden"), "-11-hidden"},
      {QStringLiteral("a.b."), "a.b."},
      {QStringLiteral("../../etc"), "-11-.-5-..-5-etc"},
  };
  for (const auto& c : cases) {
    const QString escaped = EscapePresetName(c.in);
    EXPECT_EQ(escaped, QString::fromUtf8(c.out)) << c.in.toStdString();
    // Codes such as -1- contain nothing that needs escaping, so an escaped name passes through
    // unchanged. The price is that "a\b" and "a-1-b" end up the same.
    EXPECT_EQ(EscapePresetName(escaped), escaped) << "escaping twice changes " << c.out;
  }
}

TEST(PresetFileNameTest, FileNames) {
  // The name is trimmed, the category is not. A category brings its "__" along even when the name
  // is empty.
  const struct { QString category, name; const char* file; } cases[] = {
      {QStringLiteral("Sketch: fast"), QStringLiteral(" A/B "), "Sketch-2- fast__A-5-B.f1s"},
      {QString(), QStringLiteral("Study"), "Study.f1s"},
      {QStringLiteral("Portraits"), QStringLiteral("Soft Light"), "Portraits__Soft Light.f1s"},
      // The category keeps its blanks; two of them become an underscore.
      {QStringLiteral("Cat "), QStringLiteral("x"), "Cat __x.f1s"},
      {QStringLiteral("Cat  "), QStringLiteral("x"), "Cat___x.f1s"},
      {QStringLiteral("Cat"), QString(), "Cat__.f1s"},
      {QString(), QStringLiteral(".bashrc"), "-11-bashrc.f1s"},
      {QStringLiteral("."), QStringLiteral("x"), "-11-__x.f1s"},
      {QString(), QStringLiteral("a\nb"), "a-x0A-b.f1s"},
      {QString(), QStringLiteral("../x"), "-11-.-5-x.f1s"},
  };
  for (const auto& c : cases) {
    // Starts non-empty, so a success that fails to clear the error is noticed.
    QString error = QStringLiteral("unchanged");
    EXPECT_EQ(MakePresetFileName(c.category, c.name, &error), QString::fromUtf8(c.file));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  }
}

TEST(PresetFileNameTest, RefusedNames) {
  const QString longName(300, QLatin1Char('a'));
  // 100 characters of three UTF-8 bytes each: 300 bytes.
  const QString wideName(100, QChar(0x6F22));
  // A name of dots is refused, not escaped to -11-. The limit covers the finished file name: 250
  // for the category, 2 for "__", 4 for the name and 4 for ".f1s" make 260.
  const struct { QString category, name; } cases[] = {
      {QString(), QString()},      {QString(), QStringLiteral("   ")},
      {QString(), QStringLiteral(".")}, {QString(), QStringLiteral("..")},
      {QString(), QStringLiteral(" .. ")}, {QString(), longName},
      {QString(), wideName},       {QString(250, QLatin1Char('c')), QStringLiteral("name")},
  };
  for (const auto& c : cases) {
    QString error;
    EXPECT_EQ(MakePresetFileName(c.category, c.name, &error), QString()) << c.name.toStdString();
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(MakePresetFilePath(c.category, c.name, "/base", "Daubery", "Paint", false), QString());
  }
  // Exactly at the limit still works.
  EXPECT_EQ(MakePresetFileName(QString(), QString(251, QLatin1Char('a'))).toUtf8().size(), 255);
  // With the extension this is 256 bytes, one too many.
  EXPECT_TRUE(MakePresetFileName(QString(), QString(252, QLatin1Char('a'))).isEmpty());
}

TEST(PresetFileNameTest, UsableFileNames) {
  const struct { QString name; bool usable; } cases[] = {
      {QStringLiteral("Detail.f1s"), true}, {QStringLiteral(".f1s"), false}, {QString(), false},
      {QStringLiteral(".."), false},        {QStringLiteral("a/b.f1s"), false},
      {QString(256, QLatin1Char('x')), false},
  };
  for (const auto& c : cases) {
    QString error;
    EXPECT_EQ(IsUsablePresetFileName(c.name, &error), c.usable) << c.name.toStdString();
    EXPECT_EQ(error.isEmpty(), c.usable);
  }
}

TEST(PresetFileNameTest, Folders) {
  // The recent folder takes the place of the medium folder. A medium that is empty or equal to the
  // product name adds no folder of its own.
  const struct { const char* medium; bool recent; const char* folder; } cases[] = {
      {"Paint", false, "/u/Daubery/Paint/"},
      {"Daubery", false, "/u/Daubery/"},
      {"", false, "/u/Daubery/"},
      {"Paint", true, "/u/Daubery/Recently Used/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MakePresetFolderPath("c", "n", "/u", "Daubery", c.medium, c.recent), c.folder);
  }
  EXPECT_EQ(MakePresetFilePath("Portraits", "Soft Light", "/u", "Daubery", "Paint", false),
            "/u/Daubery/Paint/Portraits__Soft Light.f1s");
}

TEST(PresetFileNameTest, ToolTipWrapping) {
  const QString short39(39, QLatin1Char('a'));
  EXPECT_EQ(WrapToolTipText(short39), short39);
  const QString line40(40, QLatin1Char('a'));
  EXPECT_EQ(WrapToolTipText(line40), line40 + " \n");

  QStringList words;
  // Each word gets its own letter, so a misplaced break is easy to see. 57 letters and 10 blanks
  // make 67.
  for (int length : {4, 7, 4, 1, 5, 6, 4, 3, 9, 3, 11}) words << QString(length, QChar('a' + words.size()));
  const QString text = words.join(' ');
  ASSERT_EQ(text.size(), 67);
  // Seven words fill 37 characters, so the eighth still joins the line and takes it past 40. The
  // break comes after the word that reaches the limit, and the last word gets a trailing blank
  // too.
  const QString first = words.mid(0, 8).join(' ') + ' ';
  const QString second = words.mid(8).join(' ') + ' ';
  ASSERT_EQ(first.size(), 42);
  EXPECT_EQ(WrapToolTipText(text), first + '\n' + second);

  // A paragraph break ends its word and restarts the count.
  EXPECT_EQ(WrapToolTipText("First paragraph here.\n\nSecond one, which is long enough."),
            "First paragraph here.\n\nSecond one, which is long enough. ");
}

}  // namespace
