// Where the filter window opens: the screens it was saved on, written as a
// block beside Qt's own geometry block, and the choice between giving the
// saved geometry back and opening maximised. Plain functions over screen
// rectangles, so the rule is tested without a window or real screens.
//
// The "screens" block: a QDataStream in its default version, big-endian:
// a signed 32-bit count, then for each screen its left, top, right and
// bottom as signed 32-bit integers (inclusive coordinates).
#pragma once

#include <QByteArray>
#include <QRect>
#include <QVector>

// The block for these screens, in the order given.
QByteArray ScreensBlock(const QVector<QRect>& screens);

enum class WindowPlacement {
  kMaximised,
  // Give the saved geometry back (maximised after all when it is refused).
  kSavedGeometry,
};

// saved is the stored block, or nothing when the key is absent. A block
// that does not read cleanly counts as absent: the stream's status is not
// Ok, or bytes are left over. Maximised when the key is absent, when there
// are now fewer screens than saved, or when a saved screen no longer lies
// within the screen of its index (edges may touch); a saved count below 1
// gives the saved geometry without comparing.
WindowPlacement ChooseWindowPlacement(const QByteArray* saved, const QVector<QRect>& current);
