/*
 * Draws an SVG into an image in memory and tells whether a picture came out blank. Unusable input
 * gives a null image, while a valid SVG that draws nothing gives a transparent one.
 */
#include "artwork_render.h"

#include <QPainter>
#include <QSvgRenderer>

namespace artgen {

QImage RenderArtwork(const QString& svgFile, QSize size, int scale) {
  QSvgRenderer renderer(svgFile);
  if (!renderer.isValid() || size.isEmpty() || scale < 1) return QImage();
  renderer.setAspectRatioMode(Qt::KeepAspectRatio);
  QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised pixels.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(image.size())));
  painter.end();
  return image;
}

bool IsFullyTransparent(const QImage& image) {
  // Fixes the layout at 32 bits a pixel, so the rows can be read as QRgb.
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < argb.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x)
      if (qAlpha(row[x]) != 0) return false;
  }
  return true;
}

}  // namespace artgen
