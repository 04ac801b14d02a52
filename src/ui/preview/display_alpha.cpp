/*
 * Overwrites the alpha byte of each pixel in an ARGB block with the image's own.
 */
#include "ui/preview/display_alpha.h"

#include <cstddef>

void CopyAlphaToArgb(const Image<unsigned char>& image, unsigned char* argb) {
  if (!image.format.hasAlpha || !argb) return;
  const Rect& r = image.GetRect();
  const int alpha = image.format.AlphaIndex();
  const std::ptrdiff_t step = image.pixelStride;
  // On little-endian machines ARGB32 lies in memory as blue, green, red, alpha.
  unsigned char* out = argb + 3;
  for (int y = r.top; y < r.bottom; ++y) {
    const unsigned char* in = image.PixelAddress(r.left, y) + alpha;
    for (int x = r.left; x < r.right; ++x, in += step, out += 4) *out = *in;
  }
}
