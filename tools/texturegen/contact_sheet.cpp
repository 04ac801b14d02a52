/*
 * Lays out brush and paper images as labelled grids, filled row by row from the top left, and
 * returns each grid as one image for the caller to save. Both entry points size the sheet from the
 * item count first, then paint every item into its own cell with a single painter. A brush cell
 * pairs an ink rendering of its alpha with the brush composited over a checkerboard. A paper cell
 * pairs a shrunken repeat with an unscaled view of the point where its edges meet.
 */
#include "contact_sheet.h"

#include <QFont>
#include <QPainter>

namespace texturegen {
namespace {

constexpr int kPanel = 128;  // brushes are shown squashed into squares, as strokes use them
constexpr int kLabel = 16;

QImage Checkerboard(int w, int h) {
  QImage board(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      reinterpret_cast<QRgb*>(board.scanLine(y))[x] = ((x / 8 + y / 8) % 2) ? qRgb(200, 200, 200) : qRgb(150, 150, 150);
  return board;
}

// The mark's alpha as black ink on white.
QImage AlphaAsInk(const QImage& brush) {
  // A null brush has size 0 x 0, so the loops are skipped and its panel stays white.
  QImage ink(brush.size(), QImage::Format_ARGB32);
  for (int y = 0; y < brush.height(); ++y)
    for (int x = 0; x < brush.width(); ++x) {
      // Full alpha 255 gives 0, black; alpha 64 gives 191, a light grey. The brush's own grey is
      // ignored.
      const int v = 255 - qAlpha(brush.pixel(x, y));
      reinterpret_cast<QRgb*>(ink.scanLine(y))[x] = qRgb(v, v, v);
    }
  return ink;
}

void Label(QPainter& painter, int x, int y, int w, const QString& text) {
  painter.setPen(Qt::black);
  painter.drawText(QRect(x, y, w, kLabel), Qt::AlignLeft | Qt::AlignVCenter, text);
}

}  // namespace

QImage BrushContactSheet(const std::vector<Brush>& brushes) {
  const int columns = 4, cellW = 2 * kPanel + 16, cellH = kPanel + kLabel + 8;
  // Rounds up so a partly filled last row gets its space: 5 brushes give (5 + 3) / 4 = 2 rows.
  const int rows = int((brushes.size() + columns - 1) / columns);
  QImage sheet(columns * cellW + 8, rows * cellH + 8, QImage::Format_RGB32);
  sheet.fill(Qt::white);
  QPainter painter(&sheet);
  QFont font = painter.font();
  font.setPixelSize(11);
  painter.setFont(font);
  const QImage board = Checkerboard(kPanel, kPanel);
  for (size_t i = 0; i < brushes.size(); ++i) {
    const int x = 8 + int(i % columns) * cellW, y = 4 + int(i / columns) * cellH;
    const Brush& b = brushes[i];
    Label(painter, x, y, cellW, b.medium + QStringLiteral(": ") + b.file);
    const QRect left(x, y + kLabel, kPanel, kPanel), right(x + kPanel + 4, y + kLabel, kPanel, kPanel);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Comics tones are opaque: their grey is the ink.
    painter.drawImage(left, b.medium == QLatin1String("Comics") ? b.image : AlphaAsInk(b.image));
    // The board must go down first, so that it shows through wherever the brush is transparent.
    painter.drawImage(right, board);
    painter.drawImage(right, b.image);
  }
  return sheet;
}

QImage PaperContactSheet(const std::vector<Paper>& papers) {
  // Each paper: a 2 x 2 repeat shrunk to 512 px, then the seam corner at 1:1.
  const int columns = 2, cellW = 512 + 256 + 24, cellH = 512 + kLabel + 12;
  const int rows = int((papers.size() + columns - 1) / columns);
  QImage sheet(columns * cellW + 8, rows * cellH + 8, QImage::Format_RGB32);
  sheet.fill(Qt::white);
  QPainter painter(&sheet);
  QFont font = painter.font();
  font.setPixelSize(13);
  painter.setFont(font);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  for (size_t i = 0; i < papers.size(); ++i) {
    const int x = 8 + int(i % columns) * cellW, y = 4 + int(i / columns) * cellH;
    const QImage& p = papers[i].image;
    Label(painter, x, y, cellW, QString::fromLatin1(papers[i].file) +
                                    QStringLiteral("  (2 x 2 repeat; right: the seam corner at 1:1)"));
    const int half = 256;
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 2; ++c) painter.drawImage(QRect(x + c * half, y + kLabel + r * half, half, half), p);
    // 256 x 256 at full size around the point where four copies meet.
    const int w = p.width(), h = p.height();
    const QRect corner(x + 512 + 12, y + kLabel, 256, 256);
    // Opposite corners swap places: the paper's bottom right quarter lands at the top left, so its
    // outer edges meet in the middle of the view. Each side must be at least 128 px.
    painter.drawImage(corner.topLeft(), p, QRect(w - 128, h - 128, 128, 128));
    painter.drawImage(corner.topLeft() + QPoint(128, 0), p, QRect(0, h - 128, 128, 128));
    painter.drawImage(corner.topLeft() + QPoint(0, 128), p, QRect(w - 128, 0, 128, 128));
    painter.drawImage(corner.topLeft() + QPoint(128, 128), p, QRect(0, 0, 128, 128));
  }
  return sheet;
}

}  // namespace texturegen
