// The soft drop shadow round the preview's picture: a small dark square,
// blurred, cut into four corners and four one-pixel edge slices that the
// scene repeats along the picture's sides.
#pragma once

#include <QImage>

// Each piece is its own copy, ARGB32 premultiplied. Corners are 12 x 12;
// top and bottom are 1 x 12 columns, left and right 12 x 1 rows, all taken
// at column or row 12 of the sprite, where the corners meet.
struct ShadowPieces {
  QImage topLeft;
  QImage topRight;
  QImage bottomLeft;
  QImage bottomRight;
  QImage top;
  QImage left;
  QImage bottom;
  QImage right;
};

// The 24 x 24 sprite: a 6 x 6 black square of alpha 64 in the middle,
// blurred at sigma 1.8 with a clear border. std::bad_alloc on failure.
QImage BlurredShadowSprite();

// The eight pieces of a 24 x 24 sprite.
ShadowPieces CutShadowPieces(const QImage& sprite);

// Both steps, once per scene.
ShadowPieces BuildShadowSprite();
