#include "crop_centres.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>

namespace looksheet {
namespace {

// A window counts as a face when at least this share of it is skin.
constexpr double kFaceSkinShare = 0.25;

// Summed-area table, one row and column of zeros in front.
template <typename V>
class Integral {
 public:
  Integral(int width, int height, const std::function<V(int, int)>& value)
      : width_(width + 1), sums_(size_t(width + 1) * size_t(height + 1), 0.0) {
    for (int y = 0; y < height; ++y) {
      double row = 0.0;
      for (int x = 0; x < width; ++x) {
        row += value(x, y);
        sums_[Index(x + 1, y + 1)] = sums_[Index(x + 1, y)] + row;
      }
    }
  }
  V Sum(int left, int top, int w, int h) const {
    return sums_[Index(left + w, top + h)] - sums_[Index(left, top + h)] - sums_[Index(left + w, top)] +
           sums_[Index(left, top)];
  }

 private:
  size_t Index(int x, int y) const { return size_t(y) * size_t(width_) + size_t(x); }
  int width_;
  std::vector<V> sums_;
};

// The window with the highest score, the first in scan order among equals.
template <typename Score>
void BestWindow(int width, int height, int w, int h, Score score, int* left, int* top, double* best) {
  const int step = std::max(4, std::min(w, h) / 8);
  *best = -INFINITY;
  for (int y = 0;; y = std::min(y + step, height - h)) {
    for (int x = 0;; x = std::min(x + step, width - w)) {
      const double s = score(x, y);
      if (s > *best) {
        *best = s;
        *left = x;
        *top = y;
      }
      if (x == width - w) break;
    }
    if (y == height - h) break;
  }
}

}  // namespace

bool IsSkinTone(const uint8_t* p) {
  const int r = p[0], g = p[1], b = p[2];
  const int spread = std::max({r, g, b}) - std::min({r, g, b});
  const bool rgbRule = r > 95 && g > 40 && b > 20 && spread > 15 && std::abs(r - g) > 15 && r > g && r > b;
  // The chroma box of skin in YCbCr leaves out orange and red cloth.
  const double cb = 128.0 - 0.168736 * r - 0.331264 * g + 0.5 * b;
  const double cr = 128.0 + 0.5 * r - 0.418688 * g - 0.081312 * b;
  return rgbRule && cb >= 77.0 && cb <= 127.0 && cr >= 133.0 && cr <= 173.0;
}

const char* CropKindName(CropKind kind) {
  switch (kind) {
    case CropKind::kFace: return "face";
    case CropKind::kEdges: return "edges";
    case CropKind::kFlat: return "flat";
  }
  return "";
}

std::vector<CropWindow> PickCropWindows(const RgbPicture& photo, const LabImage& lab, int side) {
  const int width = photo.width, height = photo.height;
  const int w = std::min(side, width), h = std::min(side, height);
  if (w <= 0 || h <= 0) return {};
  const double area = double(w) * double(h);
  auto l = [&](int x, int y) { return double(lab.l[size_t(y) * size_t(width) + size_t(x)]); };

  // One table at a time: on a big photo each is a large part of the memory.
  std::vector<CropWindow> windows;
  double best = 0.0;
  {
    const Integral<double> skin(width, height, [&](int x, int y) { return IsSkinTone(photo.Pixel(x, y)) ? 1.0 : 0.0; });
    CropWindow face{CropKind::kFace, 0, 0, w, h, "densest skin tones"};
    BestWindow(width, height, w, h, [&](int x, int y) { return skin.Sum(x, y, w, h); }, &face.left, &face.top,
               &best);
    if (best < kFaceSkinShare * area) {
      face.left = (width - w) / 2;
      face.top = (height - h) / 2;
      face.reason = "centre, no skin tones";
    }
    windows.push_back(face);
  }
  {
    // Contours, not fine texture: a blur of a sixty-fourth of the window
    // flattens gravel and foliage but keeps the full step of a rim.
    const std::vector<float> smooth = BlurPlane(lab.l, width, height, std::max(2.0, side / 64.0));
    auto s = [&](int x, int y) { return double(smooth[size_t(y) * size_t(width) + size_t(x)]); };
    const Integral<double> edges(width, height, [&](int x, int y) {
      const int xl = std::max(0, x - 1), xr = std::min(width - 1, x + 1);
      const int yt = std::max(0, y - 1), yb = std::min(height - 1, y + 1);
      return std::abs(s(xr, y) - s(xl, y)) + std::abs(s(x, yb) - s(x, yt));
    });
    CropWindow edge{CropKind::kEdges, 0, 0, w, h, "strongest contours"};
    BestWindow(width, height, w, h, [&](int x, int y) { return edges.Sum(x, y, w, h); }, &edge.left,
               &edge.top, &best);
    windows.push_back(edge);
  }
  {
    // Whole hundredths of L*: equal windows must score exactly equal.
    auto q = [&](int x, int y) { return int64_t(std::lround(l(x, y) * 100.0)); };
    const Integral<int64_t> sum(width, height, q);
    const Integral<int64_t> squares(width, height, [&](int x, int y) { return q(x, y) * q(x, y); });
    const int64_t n = int64_t(w) * int64_t(h);
    CropWindow flat{CropKind::kFlat, 0, 0, w, h, "lowest variance"};
    // n^2 times the variance, as an exact integer.
    BestWindow(width, height, w, h,
               [&](int x, int y) {
                 const int64_t s = sum.Sum(x, y, w, h);
                 return -double(n * squares.Sum(x, y, w, h) - s * s);
               },
               &flat.left, &flat.top, &best);
    windows.push_back(flat);
  }
  return windows;
}

}  // namespace looksheet
