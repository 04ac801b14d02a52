/*
 * Checks the small picture of a blurred black square and the eight pieces cut out of it. The first
 * test walks over every pixel of the 24 x 24 sprite. The second compares four 12 x 12 corners and
 * four slices one pixel thick with the same areas copied straight from the sprite.
 */
#include "ui/preview/shadow_sprite.h"

#include <gtest/gtest.h>

#include <QColor>

namespace {

TEST(ShadowSpriteTest, ClearBorderAndAFaintBlackCentre) {
  const QImage sprite = BlurredShadowSprite();
  ASSERT_EQ(sprite.size(), QSize(24, 24));
  EXPECT_EQ(sprite.format(), QImage::Format_ARGB32_Premultiplied);
  int centre = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) {
      const QRgb p = sprite.pixel(x, y);
      // The OR of the three channels is 0 only if each of them is 0.
      EXPECT_EQ(qRed(p) | qGreen(p) | qBlue(p), 0) << x << ", " << y;
      if (x == 0 || y == 0 || x == 23 || y == 23) {
        EXPECT_EQ(qAlpha(p), 0) << x << ", " << y;
      }
      centre = std::max(centre, qAlpha(p));
    }
  // The 6 x 6 square of alpha 64 spreads: no pixel keeps its full 64.
  EXPECT_GE(centre, 1);
  EXPECT_LE(centre, 63);
  // With an even side of 24 the middle lies between pixels 11 and 12, so (11, 11) is one of the
  // four innermost pixels and must hold the peak.
  EXPECT_EQ(qAlpha(sprite.pixel(11, 11)), centre);
}

TEST(ShadowSpriteTest, PiecesAreTheSpriteCutAtTwelve) {
  const QImage sprite = BlurredShadowSprite();
  const ShadowPieces pieces = CutShadowPieces(sprite);
  struct Case {
    const char* name;
    // A reference, so pieces must outlive the table.
    const QImage& piece;
    QRect from;
  } cases[] = {
      {"top-left", pieces.topLeft, QRect(0, 0, 12, 12)},
      {"top-right", pieces.topRight, QRect(12, 0, 12, 12)},
      {"bottom-left", pieces.bottomLeft, QRect(0, 12, 12, 12)},
      {"bottom-right", pieces.bottomRight, QRect(12, 12, 12, 12)},
      {"top", pieces.top, QRect(12, 0, 1, 12)},
      {"left", pieces.left, QRect(0, 12, 12, 1)},
      {"bottom", pieces.bottom, QRect(12, 12, 1, 12)},
      {"right", pieces.right, QRect(12, 12, 12, 1)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.piece.format(), QImage::Format_ARGB32_Premultiplied) << c.name;
    EXPECT_EQ(c.piece, sprite.copy(c.from)) << c.name;
  }
  // The edge slices are the first column or row of the far corners.
  EXPECT_EQ(pieces.top, pieces.topRight.copy(0, 0, 1, 12));
  EXPECT_EQ(pieces.left, pieces.bottomLeft.copy(0, 0, 12, 1));
  EXPECT_EQ(pieces.bottom, pieces.bottomRight.copy(0, 0, 1, 12));
  EXPECT_EQ(pieces.right, pieces.bottomRight.copy(0, 0, 12, 1));
  // Independent copies: the sprite may go.
  EXPECT_NE(pieces.topLeft.constBits(), sprite.constBits());

  const ShadowPieces built = BuildShadowSprite();
  EXPECT_EQ(built.bottomRight, pieces.bottomRight);
}

}  // namespace
