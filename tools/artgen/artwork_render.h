// SVG to picture through Qt Svg, without a display.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace artgen {

// The SVG drawn into size * scale pixels (aspect kept, centred), premultiplied
// ARGB on transparency; a null image when the file is missing or not SVG.
QImage RenderArtwork(const QString& svgFile, QSize size, int scale);

// True when no pixel has any coverage.
bool IsFullyTransparent(const QImage& image);

}  // namespace artgen
