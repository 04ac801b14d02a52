/*
 * Draws a small translucent black square, blurs it into a soft shadow and cuts the result into
 * corners and edge slices. The pixels are premultiplied before the blur and reordered for QImage
 * after it; cutting then works on the finished picture alone.
 */
#include "ui/preview/shadow_sprite.h"

#include <cstring>
#include <utility>

#include "image/image.h"
#include "paint/toolkit/pixel_values.h"
#include "ui/preview/gaussian_blur.h"

namespace {

constexpr int kSpriteSize = 24;
constexpr int kHalf = kSpriteSize / 2;
// Both ends are inclusive: 9 to 14 is 6 pixels, with 9 clear ones on either side. That margin is 5
// sigma at 1.8, so the blur fades out before the sprite's border.
constexpr int kSquareFirst = 9;
constexpr int kSquareLast = 14;
constexpr unsigned char kSquareAlpha = 64;
constexpr double kShadowSigma = 1.8;

}  // namespace

QImage BlurredShadowSprite() {
  Image<unsigned char> sprite(PixelFormat::RGBA(), Rect(0, 0, kSpriteSize, kSpriteSize));
  // Only alpha is written below, so this clearing is what makes the square black and its
  // surroundings transparent.
  std::memset(sprite.buffer.pixels, 0, size_t(sprite.buffer.rowBytes) * kSpriteSize);
  const int alpha = sprite.format.AlphaIndex();
  for (int y = kSquareFirst; y <= kSquareLast; ++y)
    for (int x = kSquareFirst; x <= kSquareLast; ++x)
      sprite.PixelAddress(x, y)[alpha] = kSquareAlpha;
  PremultiplyImage(sprite);

  DummyAbortTester neverAborts;
  GaussianBlur(sprite, kShadowSigma, &neverAborts, false, nullptr, 0.0, 1.0);

  // QImage's ARGB32 lies in memory as blue, green, red, alpha.
  for (int y = 0; y < kSpriteSize; ++y)
    for (int x = 0; x < kSpriteSize; ++x) {
      unsigned char* p = sprite.PixelAddress(x, y);
      std::swap(p[0], p[2]);
    }
  const QImage view(sprite.buffer.pixels, kSpriteSize, kSpriteSize, sprite.buffer.rowBytes,
                    QImage::Format_ARGB32_Premultiplied);
  // The view merely borrows the sprite's pixels, which go when this function returns; the deep
  // copy owns its own.
  return view.copy();
}

ShadowPieces CutShadowPieces(const QImage& sprite) {
  const int rest = kSpriteSize - kHalf;
  ShadowPieces pieces;
  pieces.topLeft = sprite.copy(0, 0, kHalf, kHalf);
  pieces.topRight = sprite.copy(kHalf, 0, rest, kHalf);
  pieces.bottomLeft = sprite.copy(0, kHalf, kHalf, rest);
  pieces.bottomRight = sprite.copy(kHalf, kHalf, rest, rest);
  // Column 12 is also the first column of the right-hand corners, so a repeated slice joins them
  // without a step.
  pieces.top = sprite.copy(kHalf, 0, 1, kHalf);
  pieces.left = sprite.copy(0, kHalf, kHalf, 1);
  pieces.bottom = sprite.copy(kHalf, kHalf, 1, rest);
  pieces.right = sprite.copy(kHalf, kHalf, rest, 1);
  return pieces;
}

ShadowPieces BuildShadowSprite() { return CutShadowPieces(BlurredShadowSprite()); }
