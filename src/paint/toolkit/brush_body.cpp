/*
 * Finds the box of the brush pixels with non-zero alpha and copies it into a new image, or hands
 * back the same shared pointer when there is nothing to cut.
 */
#include "paint/toolkit/brush_body.h"

#include <algorithm>

std::shared_ptr<Image<unsigned char>> BrushBody(const std::shared_ptr<Image<unsigned char>>& brush) {
  const Image<unsigned char>& image = *brush;
  if (!image.format.hasAlpha) return brush;
  const Rect& r = image.GetRect();
  const int alpha = image.format.AlphaIndex();
  // The box starts inverted, so the first visible pixel sets all four sides; right and bottom are
  // exclusive, hence the + 1.
  int left = r.right, right = r.left, top = r.bottom, bottom = r.top;
  for (int y = r.top; y < r.bottom; ++y) {
    const unsigned char* p = image.PixelAddress(r.left, y) + alpha;
    for (int x = r.left; x < r.right; ++x, p += image.pixelStride) {
      if (*p == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x + 1);
      top = std::min(top, y);
      bottom = std::max(bottom, y + 1);
    }
  }
  // left >= right means that no pixel was visible.
  if (left >= right || (left == r.left && right == r.right && top == r.top && bottom == r.bottom)) return brush;
  // The copy starts at (0, 0), whatever the origin of the brush.
  auto cropped = std::make_shared<Image<unsigned char>>(image.format, Rect(0, 0, right - left, bottom - top));
  const size_t bytes = size_t(right - left) * size_t(image.format.totalChannels);
  for (int y = top; y < bottom; ++y) {
    const unsigned char* from = image.PixelAddress(left, y);
    unsigned char* to = cropped->PixelAddress(0, y - top);
    // Whole rows can be copied only when neither image has padding between pixels.
    if (image.pixelStride == image.format.totalChannels && cropped->pixelStride == image.format.totalChannels) {
      std::copy(from, from + bytes, to);
    } else {
      for (int x = 0; x < right - left; ++x)
        for (int c = 0; c < image.format.totalChannels; ++c)
          to[x * cropped->pixelStride + c] = from[x * image.pixelStride + c];
    }
  }
  return cropped;
}
