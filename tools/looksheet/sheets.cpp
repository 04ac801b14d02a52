/*
 * Draws the pictures a look sheet is made of. ToQImage and Crop turn raw 8-bit RGB samples into
 * QImages, SideBySide and WithOutlines compose or annotate images, and GridSheet lays tiles out
 * under a title. The functions share no state and leave their inputs unchanged, so they can be
 * called in any order.
 */
#include "sheets.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace looksheet {
namespace {

constexpr int kMargin = 8;
constexpr int kGap = 4;

}  // namespace

QImage GridSheet(const QString& title, const QList<Tile>& tiles, int columns, int fontPixels) {
  QFont font;
  font.setPixelSize(fontPixels);
  QFont titleFont = font;
  titleFont.setPixelSize(fontPixels + 6);
  titleFont.setBold(true);
  const int lineHeight = QFontMetrics(font).height();
  const int titleHeight = QFontMetrics(titleFont).height() + kMargin;
  // One note anywhere reserves the second text line for every tile, so the images of a row start
  // at the same height.
  bool anyNote = false;
  for (const Tile& t : tiles) anyNote = anyNote || !t.note.isEmpty();
  const int labelHeight = lineHeight * (anyNote ? 2 : 1) + kGap;

  // At least one column, even for an empty list, keeps the divisions below valid; no more columns
  // than tiles avoids blank ones.
  columns = std::max(1, std::min(columns, int(tiles.size())));
  // Rounds up: 7 tiles in 3 columns give (7 + 2) / 3 = 3 rows, the last holding one tile.
  const int rows = (int(tiles.size()) + columns - 1) / columns;
  QList<int> columnWidths, rowHeights;
  for (int c = 0; c < columns; ++c) columnWidths << 0;
  for (int r = 0; r < rows; ++r) rowHeights << 0;
  // A column is as wide as its widest image and a row as tall as its tallest, so images of mixed
  // sizes do not overlap.
  for (int i = 0; i < tiles.size(); ++i) {
    columnWidths[i % columns] = std::max(columnWidths[i % columns], tiles[i].image.width());
    rowHeights[i / columns] = std::max(rowHeights[i / columns], tiles[i].image.height() + labelHeight);
  }
  int width = kMargin, height = kMargin + titleHeight;
  for (int w : columnWidths) width += w + kMargin;
  for (int h : rowHeights) height += h + kMargin;

  QImage sheet(width, height, QImage::Format_RGB32);
  sheet.fill(Qt::white);
  QPainter painter(&sheet);
  painter.setFont(titleFont);
  painter.setPen(Qt::black);
  painter.drawText(QRect(kMargin, kMargin / 2, width - 2 * kMargin, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   title);
  painter.setFont(font);
  int y = kMargin + titleHeight;
  for (int r = 0; r < rows; ++r) {
    int x = kMargin;
    for (int c = 0; c < columns; ++c) {
      const int i = r * columns + c;
      if (i >= tiles.size()) break;
      const Tile& t = tiles[i];
      const int w = columnWidths[c];
      const QFontMetrics metrics(font);
      painter.setPen(Qt::black);
      painter.drawText(QRect(x, y, w, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                       metrics.elidedText(t.label, Qt::ElideRight, w));
      if (!t.note.isEmpty()) {
        painter.setPen(t.noteMarked ? QColor(200, 0, 0) : QColor(70, 70, 70));
        painter.drawText(QRect(x, y + lineHeight, w, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(t.note, Qt::ElideRight, w));
      }
      painter.drawImage(x, y + labelHeight, t.image);
      x += w + kMargin;
    }
    y += rowHeights[r] + kMargin;
  }
  return sheet;
}

QImage ToQImage(const RgbPicture& picture) {
  // The row length is passed because the samples are packed at 3 bytes per pixel, while QImage
  // would otherwise assume rows aligned to 4 bytes. The first QImage only borrows the picture's
  // buffer; the conversion makes a copy that may outlive it.
  return QImage(picture.rgb.data(), picture.width, picture.height, picture.width * 3, QImage::Format_RGB888)
      .convertToFormat(QImage::Format_RGB32);
}

QImage Crop(const RgbPicture& picture, const QRect& area) {
  // An area reaching past the edge is cut, so the crop can be smaller than asked, and one wholly
  // outside gives a null image.
  const QRect clipped = area.intersected(QRect(0, 0, picture.width, picture.height));
  QImage crop(clipped.size(), QImage::Format_RGB32);
  for (int y = 0; y < clipped.height(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(crop.scanLine(y));
    for (int x = 0; x < clipped.width(); ++x) {
      const uint8_t* p = picture.Pixel(clipped.left() + x, clipped.top() + y);
      row[x] = qRgb(p[0], p[1], p[2]);
    }
  }
  return crop;
}

QImage SideBySide(const QImage& left, const QImage& right) {
  QImage pair(left.width() + kGap + right.width(), std::max(left.height(), right.height()), QImage::Format_RGB32);
  pair.fill(Qt::white);
  QPainter painter(&pair);
  painter.drawImage(0, 0, left);
  painter.drawImage(left.width() + kGap, 0, right);
  return pair;
}

QImage WithOutlines(const QImage& scaled, double scale, const QList<QRect>& windows, const QStringList& names) {
  QImage out = scaled.convertToFormat(QImage::Format_RGB32);
  QPainter painter(&out);
  QFont font;
  font.setPixelSize(12);
  font.setBold(true);
  painter.setFont(font);
  for (int i = 0; i < windows.size(); ++i) {
    const QRect& w = windows[i];
    // Windows are in unscaled photo pixels. At scale 0.1 a side of 15 px would shrink to 1, so
    // each side is held at 2 px or more.
    const QRect r(int(w.left() * scale), int(w.top() * scale), std::max(2, int(w.width() * scale)),
                  std::max(2, int(w.height() * scale)));
    // Dark under light, so the outline shows on any picture.
    painter.setPen(QPen(Qt::black, 3));
    painter.drawRect(r);
    painter.setPen(QPen(Qt::yellow, 1));
    painter.drawRect(r);
    if (i < names.size()) {
      painter.setPen(Qt::black);
      painter.drawText(r.adjusted(4, 3, 0, 0), Qt::AlignLeft | Qt::AlignTop, names[i]);
      painter.setPen(Qt::yellow);
      painter.drawText(r.adjusted(3, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, names[i]);
    }
  }
  return out;
}

}  // namespace looksheet
