/*
 * Fills pictures pixel by pixel from plain arithmetic, so the same arguments give the same picture
 * in each run and no image files are needed.
 */
#include "batch/batch_test_images.h"

#include <cmath>

std::shared_ptr<Image<unsigned char>> SolidBatchImage(int width, int height, const PixelFormat& format,
                                                      uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  auto image = std::make_shared<Image<unsigned char>>(format, Rect(0, 0, width, height));
  // With alpha first, as in ARGB, the colours start at index 1 and alpha goes to 0; otherwise they
  // start at 0.
  const int colourFirst = format.hasAlpha && !format.alphaLast ? 1 : 0;
  const uint8_t colour[3] = {r, g, b};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned char* pixel = image->PixelAddress(x, y);
      for (int c = 0; c < format.colorChannels; ++c) pixel[colourFirst + c] = colour[c % 3];
      if (format.hasAlpha) pixel[format.alphaLast ? format.colorChannels : 0] = a;
    }
  }
  return image;
}

std::shared_ptr<Image<unsigned char>> GradientBatchImage(int width, int height, int seed) {
  auto image = std::make_shared<Image<unsigned char>>(PixelFormat::RGB(), Rect(0, 0, width, height));
  const double hue = seed * 1.1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double t = double(x + y) / double(width + height);
      unsigned char* pixel = image->PixelAddress(x, y);
      for (int c = 0; c < 3; ++c) {
        const double wave = 0.5 + 0.5 * std::sin(hue + c * 2.094 + t * 3.0);
        // wave lies between 0 and 1, so channels stay within 40 to 240, clear of black, white and
        // overflow.
        pixel[c] = static_cast<unsigned char>(40 + 200 * wave);
      }
    }
  }
  return image;
}
