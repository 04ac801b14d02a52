/*
 * Turns 8-bit sRGB pixels into separate L*, a* and b* planes and blurs single planes. A pixel goes
 * through the linear-light table, then XYZ relative to the D65 white, then the Lab curve. The blur
 * repeats a sliding box sum, first along rows and then along columns, so its cost hardly depends
 * on sigma.
 */
#include "lab_image.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace looksheet {
namespace {

// sRGB sample to linear light.
const std::array<double, 256>& LinearTable() {
  // Built on the first call and shared from then on; the index is the 8-bit sample itself, so no
  // range check is needed.
  static const std::array<double, 256> table = [] {
    std::array<double, 256> t{};
    for (int i = 0; i < 256; ++i) {
      const double v = i / 255.0;
      t[size_t(i)] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    }
    return t;
  }();
  return table;
}

// The two branches meet at kEpsilon: there kKappa * t is 8, and (8 + 16) / 116 equals the cube
// root, 6/29. The straight part keeps the slope finite near black.
double LabF(double t) {
  constexpr double kEpsilon = 216.0 / 24389.0, kKappa = 24389.0 / 27.0;
  return t > kEpsilon ? std::cbrt(t) : (kKappa * t + 16.0) / 116.0;
}

// One box pass of radius r along rows (step 1) or columns (step width).
void BoxPass(const std::vector<float>& in, std::vector<float>& out, int length, int lines, int step,
             int lineStep, int r) {
  const double scale = 1.0 / double(2 * r + 1);
  for (int line = 0; line < lines; ++line) {
    const float* src = in.data() + size_t(line) * size_t(lineStep);
    float* dst = out.data() + size_t(line) * size_t(lineStep);
    auto at = [&](int i) { return double(src[size_t(std::clamp(i, 0, length - 1)) * size_t(step)]); };
    double sum = 0.0;
    for (int i = -r; i <= r; ++i) sum += at(i);
    // The window slides: the sample entering on the right is added and the one leaving on the left
    // taken off. With r = 1 and samples 3, 6, 9 the sums are 12, 18 and 24, so the output is 4, 6,
    // 8. The leaving sample was already passed, so `in` and `out` must be different buffers.
    for (int i = 0; i < length; ++i) {
      dst[size_t(i) * size_t(step)] = float(sum * scale);
      sum += at(i + r + 1) - at(i - r);
    }
  }
}

}  // namespace

LabColor SrgbToLab(uint8_t r, uint8_t g, uint8_t b) {
  const auto& lin = LinearTable();
  const double R = lin[r], G = lin[g], B = lin[b];
  // sRGB to XYZ, D65, divided by the white point.
  const double x = (0.4124564 * R + 0.3575761 * G + 0.1804375 * B) / 0.95047;
  // No division here, because the white point's Y is 1.
  const double y = 0.2126729 * R + 0.7151522 * G + 0.0721750 * B;
  const double z = (0.0193339 * R + 0.1191920 * G + 0.9503041 * B) / 1.08883;
  const double fx = LabF(x), fy = LabF(y), fz = LabF(z);
  return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

float LabImage::Chroma(size_t i) const { return std::sqrt(a[i] * a[i] + b[i] * b[i]); }

LabImage ToLab(const RgbPicture& picture) {
  LabImage lab;
  lab.width = picture.width;
  lab.height = picture.height;
  const size_t n = size_t(picture.width) * size_t(picture.height);
  lab.l.resize(n);
  lab.a.resize(n);
  lab.b.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* p = picture.rgb.data() + 3 * i;
    const LabColor c = SrgbToLab(p[0], p[1], p[2]);
    lab.l[i] = float(c.l);
    lab.a[i] = float(c.a);
    lab.b[i] = float(c.b);
  }
  return lab;
}

std::vector<float> BlurPlane(const std::vector<float>& plane, int width, int height, double sigma) {
  if (sigma < 0.5 || width <= 0 || height <= 0) return plane;
  // Three boxes of width w have the variance 3 (w^2 - 1) / 12.
  const int r = std::max(1, int(std::lround((std::sqrt(4.0 * sigma * sigma + 1.0) - 1.0) / 2.0)));
  // Each round goes from a to b along rows and back to a along columns, so the result ends in a.
  // For sigma 6 the ideal width is 12.04, which rounds to r = 6, a box of 13 samples.
  std::vector<float> a = plane, b(plane.size());
  for (int pass = 0; pass < 3; ++pass) {
    BoxPass(a, b, width, height, 1, width, r);
    BoxPass(b, a, height, width, width, 1, r);
  }
  return a;
}

}  // namespace looksheet
