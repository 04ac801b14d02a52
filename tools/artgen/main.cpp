// artgen: renders the hand-written SVG artwork into the PNG pictures of the
// artwork resource library, at 1x and @2x, writes the .qrc that lists them
// and draws their contact sheet. Fails on a picture that is missing, not SVG,
// renders blank, or an SVG the manifest does not list.
//
//   artgen <artwork folder> <manifest> <output folder> <qrc file> <contact sheet>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QSet>
#include <cstdio>

#include "artwork_manifest.h"
#include "artwork_render.h"
#include "contact_sheet.h"

namespace {

void Fail(const QString& message) { std::fprintf(stderr, "artgen: %s\n", qPrintable(message)); }

// QSaveFile replaces the target only on commit, so a failed write leaves an earlier file whole.
// The format is named because some resource paths have no extension to tell it, and PNG stores
// alpha unpremultiplied.
bool WritePng(const QImage& image, const QString& path) {
  if (!QDir().mkpath(QFileInfo(path).path())) return false;
  QSaveFile file(path);
  return file.open(QIODevice::WriteOnly) && image.convertToFormat(QImage::Format_ARGB32).save(&file, "PNG") &&
         file.commit();
}

bool WriteText(const QByteArray& text, const QString& path) {
  if (!QDir().mkpath(QFileInfo(path).path())) return false;
  QSaveFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit();
}

// The paths are relative to the folder, as in the manifest, so that main can match the two by
// plain comparison.
QSet<QString> SvgFilesUnder(const QString& folder) {
  QSet<QString> paths;
  QDirIterator it(folder, {QStringLiteral("*.svg")}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) paths.insert(QDir(folder).relativeFilePath(it.next()));
  return paths;
}

}  // namespace

int main(int argc, char** argv) {
  // The sheet's labels need a font engine, not a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Reads the platform setting while it is constructed, so the variable has to be set before.
  QGuiApplication app(argc, argv);
  if (argc != 6) {
    std::fprintf(stderr, "usage: artgen <artwork folder> <manifest> <output folder> <qrc file> <contact sheet>\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]), manifest = QString::fromLocal8Bit(argv[2]);
  const QDir output(QString::fromLocal8Bit(argv[3]));
  const QString qrc = QString::fromLocal8Bit(argv[4]), sheet = QString::fromLocal8Bit(argv[5]);

  QVector<artgen::ArtworkEntry> entries;
  QString error;
  if (!artgen::ReadArtworkManifest(manifest, &entries, &error)) {
    Fail(error);
    return 1;
  }
  // Begins with every SVG found; each entry strikes out its own, and what remains after the loop
  // is unlisted. Several entries may share one SVG, as removing a path twice does no harm.
  QSet<QString> unlisted = SvgFilesUnder(folder);

  // Problems with single pictures only clear this flag, so one run reports them all.
  bool ok = true;
  QByteArray list = "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n  <qresource prefix=\"/\">\n";
  QVector<artgen::SheetPicture> pictures;
  for (const artgen::ArtworkEntry& entry : entries) {
    unlisted.remove(entry.svgPath);
    const QString svg = QDir(folder).filePath(entry.svgPath);
    // The 2x picture is drawn from the SVG again, not enlarged from the 1x one, so it gains real
    // detail.
    artgen::SheetPicture picture{entry.resourcePath, artgen::RenderArtwork(svg, entry.size, 1),
                                 artgen::RenderArtwork(svg, entry.size, 2)};
    if (picture.normal.isNull() || picture.doubled.isNull()) {
      Fail(QStringLiteral("%1 is missing or not SVG").arg(svg));
      ok = false;
      continue;
    }
    // Checked apart from null: a valid SVG can still draw nothing, for example when its shapes lie
    // outside the view box.
    if (artgen::IsFullyTransparent(picture.normal) || artgen::IsFullyTransparent(picture.doubled)) {
      Fail(QStringLiteral("%1 draws nothing at %2x%3").arg(svg).arg(entry.size.width()).arg(entry.size.height()));
      ok = false;
      continue;
    }
    // The two paths always differ by "@2x", so the comparison below picks the right image for
    // each.
    for (const QString& path : {entry.resourcePath, artgen::HighDpiResourcePath(entry.resourcePath)}) {
      const QString file = output.filePath(path);
      if (!WritePng(path == entry.resourcePath ? picture.normal : picture.doubled, file)) {
        Fail(QStringLiteral("cannot write %1").arg(file));
        ok = false;
      }
      // The alias is the name the program reads, the element's text the file on disk. Both are
      // escaped, since a bare "&" or "<" would break the XML.
      list += "    <file alias=\"" + path.toHtmlEscaped().toUtf8() + "\">" + file.toHtmlEscaped().toUtf8() +
              "</file>\n";
    }
    pictures.append(picture);
  }
  for (const QString& svg : unlisted) {
    Fail(QStringLiteral("%1 is not in %2").arg(svg, manifest));
    ok = false;
  }
  list += "  </qresource>\n</RCC>\n";
  // Pictures may already have been written by now, but the .qrc and the sheet are left as they
  // were, so no list with gaps replaces a complete one.
  if (!ok) return 1;
  if (!WriteText(list, qrc)) {
    Fail(QStringLiteral("cannot write %1").arg(qrc));
    return 1;
  }
  if (!WritePng(artgen::DrawContactSheet(pictures), sheet)) {
    Fail(QStringLiteral("cannot write %1").arg(sheet));
    return 1;
  }
  return 0;
}
