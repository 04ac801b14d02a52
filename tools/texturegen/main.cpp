// texturegen: draws the factory brush and paper images and their contact
// sheets. Deterministic: the same build writes the same bytes.
//
//   texturegen <data folder> <contact sheet folder>
#include <QDir>
#include <QGuiApplication>
#include <cstdio>

#include "brushes.h"
#include "contact_sheet.h"
#include "papers.h"
#include "texture_canvas.h"

int main(int argc, char** argv) {
  // Labels need a font engine, not a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: texturegen <data folder> <contact sheet folder>\n");
    return 2;
  }
  const QString data = QString::fromLocal8Bit(argv[1]), sheets = QString::fromLocal8Bit(argv[2]);
  const QString brushFolder = data + QStringLiteral("/BrushTextures"), paperFolder = data + QStringLiteral("/PaperTextures");
  if (!QDir().mkpath(brushFolder) || !QDir().mkpath(paperFolder) || !QDir().mkpath(sheets)) {
    std::fprintf(stderr, "texturegen: cannot create the output folders\n");
    return 1;
  }
  bool ok = true;
  const auto brushes = texturegen::MakeBrushes();
  for (const auto& b : brushes) {
    if (b.image.isNull()) std::fprintf(stderr, "texturegen: no drawing for %s\n", qPrintable(b.file));
    ok = !b.image.isNull() && texturegen::WritePng(b.image, brushFolder + QLatin1Char('/') + b.file) && ok;
  }
  const auto papers = texturegen::MakePapers();
  for (const auto& p : papers)
    ok = texturegen::WritePng(p.image, paperFolder + QLatin1Char('/') + QLatin1String(p.file)) && ok;
  // One sheet per medium keeps the marks large enough to judge.
  for (size_t first = 0; first < brushes.size();) {
    size_t last = first;
    while (last < brushes.size() && brushes[last].medium == brushes[first].medium) ++last;
    const std::vector<texturegen::Brush> medium(brushes.begin() + ptrdiff_t(first), brushes.begin() + ptrdiff_t(last));
    const QString name = QString(brushes[first].medium).replace(QLatin1Char(' '), QLatin1Char('-')).toLower();
    ok = texturegen::WritePng(texturegen::BrushContactSheet(medium), sheets + QStringLiteral("/brushes-") + name + ".png") && ok;
    first = last;
  }
  ok = texturegen::WritePng(texturegen::PaperContactSheet(papers), sheets + QStringLiteral("/papers.png")) && ok;
  return ok ? 0 : 1;
}
