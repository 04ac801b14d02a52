// The look sheet's pictures: labelled grids of tiles under a title, drawn
// with QPainter (the caller owns a QGuiApplication for the fonts).
#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

#include "lab_image.h"

namespace looksheet {

struct Tile {
  QString label;  // "Category / Name"
  QString note;   // a second line, the measures; may be empty
  bool noteMarked = false;  // drawn in red: a measure is outside its bound
  QImage image;
};

// Tiles left to right in rows of `columns`, each under its label; every
// image keeps its own size.
QImage GridSheet(const QString& title, const QList<Tile>& tiles, int columns, int fontPixels);

QImage ToQImage(const RgbPicture& picture);
// The picture's area at 1:1.
QImage Crop(const RgbPicture& picture, const QRect& area);
// Two crops side by side with a thin gap.
QImage SideBySide(const QImage& left, const QImage& right);
// A scaled copy of the photo with the crop windows outlined and named.
QImage WithOutlines(const QImage& scaled, double scale, const QList<QRect>& windows, const QStringList& names);

}  // namespace looksheet
