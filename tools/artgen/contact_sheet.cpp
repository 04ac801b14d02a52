/*
 * Lays out the sheet in two passes over the pictures: the first measures its size, the second
 * draws a label and a row for each. Both rely on Enlargement and the same spacing, so a change to
 * the layout has to be made in both.
 */
#include "contact_sheet.h"

#include <QFont>
#include <QPainter>
#include <algorithm>

namespace artgen {
namespace {

constexpr int kGap = 8;
constexpr int kLabel = 18;
constexpr int kEnlargedAtLeast = 96;  // small icons are enlarged until their pixels show
const QColor kLight(236, 236, 236), kDark(43, 43, 43);

int Enlargement(const QImage& normal) {
  const int side = std::max(normal.width(), normal.height());
  // Rounds up to a whole factor: side 16 gives 111 / 16 = 6, side 40 gives 135 / 40 = 3, and from
  // 96 on it is 1. The picture must not be empty, since the side is the divisor.
  return std::max(1, (kEnlargedAtLeast + side - 1) / side);
}

// The ground shows through transparent pixels, as a title bar or a toolbar would.
void DrawOnGround(QPainter& painter, const QPoint& at, const QImage& picture, const QColor& ground) {
  painter.fillRect(QRect(at, picture.size()).adjusted(-2, -2, 2, 2), ground);
  painter.drawImage(at, picture);
}

}  // namespace

QImage DrawContactSheet(const QVector<SheetPicture>& pictures) {
  int width = 0, height = kGap;
  for (const SheetPicture& p : pictures) {
    const int times = Enlargement(p.normal);
    const QSize enlarged = times > 1 ? p.normal.size() * times : QSize(0, 0);
    // A 16x16 picture needs 2 * (16 + 32) + 96 + 48 = 240 pixels across, below the minimum of 320,
    // and adds 18 + 96 + 16 = 130 to the height.
    width = std::max(width, 2 * (p.normal.width() + p.doubled.width()) + enlarged.width() + 6 * kGap);
    height += kLabel + std::max(p.doubled.height(), enlarged.height()) + 2 * kGap;
  }
  QImage sheet(std::max(width, 320) + kGap, height, QImage::Format_RGB32);
  sheet.fill(Qt::white);
  QPainter painter(&sheet);
  QFont font = painter.font();
  font.setPixelSize(12);
  painter.setFont(font);
  int y = kGap;
  for (const SheetPicture& p : pictures) {
    painter.setPen(Qt::black);
    painter.drawText(QRect(kGap, y, sheet.width() - 2 * kGap, kLabel), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("%1   %2x%3 and @2x").arg(p.name).arg(p.normal.width()).arg(p.normal.height()));
    y += kLabel;
    int x = kGap + 2;
    for (const QColor& ground : {kLight, kDark}) {
      DrawOnGround(painter, QPoint(x, y + 2), p.normal, ground);
      x += p.normal.width() + kGap;
      DrawOnGround(painter, QPoint(x, y + 2), p.doubled, ground);
      x += p.doubled.width() + kGap;
    }
    const int times = Enlargement(p.normal);
    // Stays at height -1 without an enlargement, so the doubled picture decides the row's height
    // below, as in the first pass.
    QSize enlarged;
    if (times > 1) {
      // Fast scaling repeats pixels as hard blocks; smooth scaling would blur what the enlargement
      // is there to show.
      const QImage big = p.normal.scaled(p.normal.size() * times, Qt::IgnoreAspectRatio, Qt::FastTransformation);
      DrawOnGround(painter, QPoint(x, y + 2), big, kLight);
      enlarged = big.size();
    }
    y += std::max(p.doubled.height(), enlarged.height()) + 2 * kGap;
  }
  return sheet;
}

}  // namespace artgen
