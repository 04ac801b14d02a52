// The artwork manifest: which SVG becomes which resource picture, at which
// size. One line per picture:
//
//   <resource path>  <SVG under the artwork folder>  <width>x<height>
//
// The resource path ends in ".png" or, for pictures read without an
// extension, has no dot at all. The size is the picture's size at 1x; every
// picture is also made at 2x, under Qt's "name@2x.png" (or "name@2x") so
// QIcon and QPixmap choose it on high-DPI screens.
// Blank lines and lines starting with '#' are skipped.
#pragma once

#include <QSize>
#include <QString>
#include <QVector>

namespace artgen {

struct ArtworkEntry {
  QString resourcePath;  // "icons/app_16.png", read as ":/icons/app_16.png"
  QString svgPath;       // relative to the artwork folder
  QSize size;            // at 1x
};

// Fills `entries` and returns true, or sets `error` to the first bad line.
bool ReadArtworkManifest(const QString& file, QVector<ArtworkEntry>* entries, QString* error);

// "icons/app_16.png" -> "icons/app_16@2x.png", "icons/Arrow" -> "icons/Arrow@2x".
QString HighDpiResourcePath(const QString& resourcePath);

}  // namespace artgen
