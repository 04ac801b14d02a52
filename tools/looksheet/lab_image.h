// Pictures as the look sheet measures them: 8-bit sRGB pixels, and their
// CIELAB planes (D65 white, sRGB primaries and transfer curve). Planes are
// row-major floats of width x height; blurs replicate the border. No Qt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace looksheet {

struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // 3 bytes a pixel, rows packed

  const uint8_t* Pixel(int x, int y) const { return rgb.data() + (size_t(y) * size_t(width) + size_t(x)) * 3; }
};

struct LabColor {
  double l = 0.0, a = 0.0, b = 0.0;
};

LabColor SrgbToLab(uint8_t r, uint8_t g, uint8_t b);

struct LabImage {
  int width = 0;
  int height = 0;
  std::vector<float> l, a, b;

  // sqrt(a^2 + b^2) of one pixel.
  float Chroma(size_t i) const;
};

LabImage ToLab(const RgbPicture& picture);

// Three box passes, together a Gaussian of that standard deviation to a few
// per cent; a sigma below 0.5 copies the plane.
std::vector<float> BlurPlane(const std::vector<float>& plane, int width, int height, double sigma);

}  // namespace looksheet
