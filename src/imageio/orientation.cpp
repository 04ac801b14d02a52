/*
 * Builds an upright copy of an image by walking the output pixel by pixel and fetching each one
 * from the source position that the orientation code assigns to it.
 */
#include "imageio/orientation.h"

#include <algorithm>
#include <stdexcept>

bool OrientationTurnsPixels(int orientation) {
  return orientation == 3 || orientation == 6 || orientation == 8;
}

std::shared_ptr<KWImageBuffer> TurnUpright(const KWImageBuffer& source, int orientation) {
  // With other codes refused here, the switch's default case can only mean 8.
  if (!OrientationTurnsPixels(orientation)) throw std::invalid_argument("orientation");
  const int w = source.rect.Width();
  const int h = source.rect.Height();
  const bool swap = orientation != 3;
  auto turned = std::make_shared<KWImageBuffer>(Rect(0, 0, swap ? h : w, swap ? w : h),
                                                source.bytesPerSample, source.channels);
  const int pixelBytes = source.pixelBytes;
  const int outWidth = turned->rect.Width();
  const int outHeight = turned->rect.Height();
  for (int y = 0; y < outHeight; ++y) {
    unsigned char* d = turned->ByteAddress(0, y);
    for (int x = 0; x < outWidth; ++x, d += pixelBytes) {
      int sx = 0, sy = 0;
      switch (orientation) {
        case 3:
          sx = w - 1 - x;
          sy = h - 1 - y;
          break;
        // For a source 4 wide and 3 high, output pixel (0, 0) comes from source (0, 2), the bottom
        // left corner.
        case 6:
          sx = y;
          sy = h - 1 - x;
          break;
        default:
          sx = w - 1 - y;
          sy = x;
          break;
      }
      // The source's rectangle need not start at 0, so its corner is added.
      const unsigned char* s = source.ByteAddress(source.rect.left + sx, source.rect.top + sy);
      std::copy(s, s + pixelBytes, d);
    }
  }
  return turned;
}
