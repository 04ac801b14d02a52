/*
 * Checks the application's pictures from their SVG sources to the places that use them: the
 * manifest that lists them, the Qt resource library that holds them at one and two times their
 * size, a style sheet and the application icon. Manifest() supplies the entries that the first two
 * tests walk, so one list drives both the rendering and the resource checks. The tests that handle
 * images call App() first. The manifest tests at the end work without it, on small texts and plain
 * paths.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>

#include "app/base/base_graphics_application.h"
#include "artwork_manifest.h"
#include "artwork_render.h"
#include "ui/artwork/artwork_resources.h"

namespace {

// Never destroyed: the offscreen platform does not free its screen when an
// application ends.
QGuiApplication& App() {
  // QGuiApplication keeps a reference to argc and uses argv for as long as it lives, so these must
  // be static like the application itself.
  static int argc = 1;
  static char name[] = "ui_artwork_tests";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  return *app;
}

QVector<artgen::ArtworkEntry> Manifest() {
  QVector<artgen::ArtworkEntry> entries;
  QString error;
  // EXPECT rather than ASSERT, because the ASSERT macros return without a value and cannot be used
  // in a function that returns one. After a failed read the caller still loops over whatever
  // entries there are, in a test already marked as failed.
  EXPECT_TRUE(artgen::ReadArtworkManifest(QStringLiteral(DAUBERY_ARTWORK_MANIFEST), &entries, &error))
      << error.toStdString();
  return entries;
}

}  // namespace

TEST(ArtworkTest, EverySvgIsListedAndRendersAtBothScales) {
  App();
  QSet<QString> listed;
  const QDir folder(QStringLiteral(DAUBERY_ARTWORK_FOLDER));
  for (const artgen::ArtworkEntry& entry : Manifest()) {
    // Kept as spelled in the manifest and compared as text with the path relative to the folder
    // below, so both must use the same form. The set lets several entries share one SVG.
    listed.insert(entry.svgPath);
    for (int scale : {1, 2}) {
      SCOPED_TRACE(QStringLiteral("%1 for %2 at %3x").arg(entry.svgPath, entry.resourcePath).arg(scale).toStdString());
      const QImage image = artgen::RenderArtwork(folder.filePath(entry.svgPath), entry.size, scale);
      ASSERT_FALSE(image.isNull());
      EXPECT_EQ(image.size(), entry.size * scale);
      // An SVG can load and have the right size yet draw nothing, which only this check notices.
      EXPECT_FALSE(artgen::IsFullyTransparent(image));
    }
  }
  // The reverse direction: from the files on disk, subfolders included, back to the manifest.
  QDirIterator it(folder.path(), {QStringLiteral("*.svg")}, QDir::Files, QDirIterator::Subdirectories);
  int svgs = 0;
  while (it.hasNext()) {
    const QString svg = folder.relativeFilePath(it.next());
    EXPECT_TRUE(listed.contains(svg)) << svg.toStdString() << " is not in the manifest";
    ++svgs;
  }
  // With a wrong folder the loop above would run zero times and pass, so at least one SVG must be
  // found.
  EXPECT_GT(svgs, 0);
}

TEST(ArtworkTest, EveryPictureIsInTheResourceLibraryAtOneAndTwoTimes) {
  App();
  InitArtworkResources();
  for (const artgen::ArtworkEntry& entry : Manifest()) {
    const struct {
      QString path;
      QSize size;
    } forms[] = {{entry.resourcePath, entry.size}, {artgen::HighDpiResourcePath(entry.resourcePath), entry.size * 2}};
    for (const auto& form : forms) {
      SCOPED_TRACE(form.path.toStdString());
      const QImage picture(QStringLiteral(":/") + form.path);
      ASSERT_FALSE(picture.isNull());
      EXPECT_EQ(picture.size(), form.size);
      EXPECT_FALSE(artgen::IsFullyTransparent(picture));
    }
  }
}

TEST(ArtworkTest, EveryPictureTheStyleSheetNamesIsDrawn) {
  App();
  InitArtworkResources();
  QFile sheet(QStringLiteral(DAUBERY_STYLE_SHEET));
  ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(sheet.readAll());
  // Captures from ":/" up to the closing bracket, a path QImage can open as it is. A quoted
  // url("...") does not match and would go unchecked.
  const QRegularExpression url(QStringLiteral("url\\((:/[^)]+)\\)"));
  QSet<QString> named;
  for (auto match = url.globalMatch(text); match.hasNext();) named.insert(match.next().captured(1));
  // The manage button's arrow is the sheet's, in both states.
  EXPECT_TRUE(text.contains(QStringLiteral("QToolButton#managePresetButton::menu-indicator,\n"
                                           "QToolButton#managePresetButton::menu-indicator:disabled {\n"
                                           "  image: url(:/styles/gray/menu-open.png);")));
  // Also shows that the expression found something, so the loop below is not empty.
  EXPECT_TRUE(named.contains(QStringLiteral(":/styles/gray/menu-open.png")));
  for (const QString& path : named) {
    SCOPED_TRACE(path.toStdString());
    EXPECT_FALSE(QImage(path).isNull());
  }
}

TEST(ArtworkTest, ApplicationIconHasEverySize) {
  App();
  const QIcon icon = BaseGraphicsApplication::ApplicationIcon();
  QList<QSize> sizes = icon.availableSizes();
  // The order of availableSizes() is not relied on. The widths all differ, so sorting by width is
  // enough for the comparison.
  std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
  EXPECT_EQ(sizes, (QList<QSize>{{16, 16}, {24, 24}, {48, 48}, {128, 128}}));
  for (int side : {16, 24, 48, 128}) {
    SCOPED_TRACE(side);
    // Images in different formats do not compare equal, so both sides are brought to ARGB32 first.
    const QImage shown = icon.pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage drawn =
        QImage(QStringLiteral(":/icons/app_%1.png").arg(side)).convertToFormat(QImage::Format_ARGB32);
    // The icon shows the picture drawn for that size, not another one scaled.
    EXPECT_EQ(shown, drawn);
  }
}

TEST(ArtworkManifestTest, ReadsEntriesAndRejectsBadLines) {
  // Both accepted texts must give two entries with the same first paths and a second size of
  // 20x10, since one block of checks serves them. The first has a comment, a blank line and double
  // spaces; the second has a resource name without an extension.
  const struct {
    const char* text;
    bool ok;
  } cases[] = {
      {"# comment\n\nicons/a.png  icons/a.svg  16x16\nb.png b.svg 20x10\n", true},
      {"icons/a.png icons/a.svg 16x16\nicons/B-Arrow b.svg 20x10\n", true},
      {"icons/a.png icons/a.svg\n", false},            // no size
      {"icons/a.png icons/a.svg 16\n", false},         // size without height
      {"icons/a.png icons/a.svg 0x16\n", false},       // empty picture
      {"icons/a.jpg icons/a.svg 16x16\n", false},      // only PNG pictures
      {"icons/a.b/c icons/a.svg 16x16\n", false},      // or names without any dot
      {"icons/a.png icons/a.png 16x16\n", false},      // the source must be SVG
      {"/icons/a.png icons/a.svg 16x16\n", false},     // resource paths are relative
      {"../a.png icons/a.svg 16x16\n", false},         // and stay inside
      {"a.png a.svg 16x16\na.png b.svg 8x8\n", false},  // one picture per path
  };
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    QFile file(dir.filePath(QStringLiteral("artwork.txt")));
    // The same file is rewritten for each case; Truncate drops the rest of a longer earlier text.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(c.text);
    file.close();
    QVector<artgen::ArtworkEntry> entries;
    QString error;
    EXPECT_EQ(artgen::ReadArtworkManifest(file.fileName(), &entries, &error), c.ok) << error.toStdString();
    if (c.ok) {
      ASSERT_EQ(entries.size(), 2);
      EXPECT_EQ(entries[0].resourcePath, QStringLiteral("icons/a.png"));
      EXPECT_EQ(entries[0].svgPath, QStringLiteral("icons/a.svg"));
      EXPECT_EQ(entries[1].size, QSize(20, 10));
    } else {
      EXPECT_FALSE(error.isEmpty());
    }
  }
}

TEST(ArtworkManifestTest, HighDpiPathFollowsQtsConvention) {
  EXPECT_EQ(artgen::HighDpiResourcePath(QStringLiteral("icons/app_16.png")), QStringLiteral("icons/app_16@2x.png"));
  EXPECT_EQ(artgen::HighDpiResourcePath(QStringLiteral("a.b.png")), QStringLiteral("a.b@2x.png"));
  EXPECT_EQ(artgen::HighDpiResourcePath(QStringLiteral("icons/D-Arrow")), QStringLiteral("icons/D-Arrow@2x"));
}
