/*
 * Writes screen rectangles to a block and later checks such a block against the present screens to
 * choose how the window opens. The reader accepts a block only when it is consumed exactly, then
 * compares screens by index, so the order of the lists matters in both calls.
 */
#include "ui/window/window_placement.h"

#include <QDataStream>
#include <QIODevice>

QByteArray ScreensBlock(const QVector<QRect>& screens) {
  QByteArray block;
  QDataStream stream(&block, QIODevice::WriteOnly);
  stream << qint32(screens.size());
  for (const QRect& screen : screens)
    stream << qint32(screen.left()) << qint32(screen.top()) << qint32(screen.right())
           << qint32(screen.bottom());
  return block;
}

WindowPlacement ChooseWindowPlacement(const QByteArray* saved, const QVector<QRect>& current) {
  if (!saved) return WindowPlacement::kMaximised;
  QDataStream stream(*saved);
  qint32 count = 0;
  stream >> count;
  if (stream.status() != QDataStream::Ok) return WindowPlacement::kMaximised;
  // An empty screen list is written as the count 0 alone, which ends here.
  if (count < 1) return stream.atEnd() ? WindowPlacement::kSavedGeometry
                                       : WindowPlacement::kMaximised;
  // A count larger than the block could hold is not read rectangle by
  // rectangle: it is no block this window wrote.
  constexpr qint64 kRectangleBytes = 4 * 4;
  // The count takes the first 4 bytes, so a 36-byte block holds (36 - 4) / 16 = 2 rectangles; a
  // count of 3 is refused before reserve asks for memory.
  if ((saved->size() - 4) / kRectangleBytes < count) return WindowPlacement::kMaximised;
  QVector<QRect> savedScreens;
  savedScreens.reserve(count);
  for (qint32 i = 0; i < count; ++i) {
    qint32 left = 0, top = 0, right = 0, bottom = 0;
    stream >> left >> top >> right >> bottom;
    savedScreens.append(QRect(QPoint(left, top), QPoint(right, bottom)));
  }
  if (stream.status() != QDataStream::Ok || !stream.atEnd()) return WindowPlacement::kMaximised;
  // Also keeps current[i] below within range.
  if (current.size() < count) return WindowPlacement::kMaximised;
  for (qint32 i = 0; i < count; ++i)
    if (!current[i].contains(savedScreens[i])) return WindowPlacement::kMaximised;
  return WindowPlacement::kSavedGeometry;
}
