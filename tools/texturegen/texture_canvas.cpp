/*
 * Builds noise and blurs on float planes, then turns the planes into 8-bit pictures and writes
 * them out. Values keep their raw range until ToGreyByRank ranks them or ToBrush clamps them to
 * 0..1. Both blurs run the same box filter and differ only in what they read beyond an edge: the
 * opposite side, which keeps a seamless plane seamless, or the edge value repeated.
 */
#include "texture_canvas.h"

#include <QImageWriter>
#include <algorithm>
#include <cstdio>
#include <numeric>

namespace texturegen {

float Plane::wrap(int x, int y) const {
  // The % operator keeps the sign of x, so -1 at width 1024 stays -1 and the addition below makes
  // it 1023.
  x %= width;
  y %= height;
  if (x < 0) x += width;
  if (y < 0) y += height;
  return at(x, y);
}

Fractal::Fractal(int seed, int width, int height, double cellX, double cellY, int octaves, double gain,
                 bool tileable) {
  double weight = 1.0;
  for (int i = 0; i < octaves; ++i) {
    octaves_.push_back(std::make_unique<NoiseField<double>>(PointD{cellX, cellY}, 1.0, seed + 7919 * i, 1.0,
                                                            tileable, width, height, true));
    weights_.push_back(weight);
    weight *= gain;
    cellX = std::max(1.0, cellX * 0.5);
    cellY = std::max(1.0, cellY * 0.5);
  }
  // The weights end up summing to 1, so more octaves do not widen the range: 1, 0.5, 0.25 become
  // about 0.571, 0.286, 0.143.
  const double total = std::accumulate(weights_.begin(), weights_.end(), 0.0);
  for (double& w : weights_) w /= total;
}

double Fractal::At(double x, double y) const {
  double sum = 0.0;
  for (size_t i = 0; i < octaves_.size(); ++i) sum += weights_[i] * octaves_[i]->ValueAt(PointD{x, y});
  return sum;
}

namespace {

void BoxPass(Plane& p, int r, bool horizontal, bool wrap) {
  const int n = horizontal ? p.width : p.height;
  const int lines = horizontal ? p.height : p.width;
  std::vector<float> line(static_cast<size_t>(n)), out(static_cast<size_t>(n));
  for (int l = 0; l < lines; ++l) {
    for (int i = 0; i < n; ++i) line[size_t(i)] = horizontal ? p.at(i, l) : p.at(l, i);
    auto get = [&](int i) {
      if (wrap) return line[size_t(((i % n) + n) % n)];
      return line[size_t(std::clamp(i, 0, n - 1))];
    };
    double sum = 0.0;
    for (int i = -r; i <= r; ++i) sum += get(i);
    for (int i = 0; i < n; ++i) {
      out[size_t(i)] = float(sum / (2 * r + 1));
      // The window slides by one: after i = 0 with r = 2, sample 3 enters and sample -2 leaves, so
      // the cost per pixel does not grow with r.
      sum += get(i + r + 1) - get(i - r);
    }
    for (int i = 0; i < n; ++i) (horizontal ? p.at(i, l) : p.at(l, i)) = out[size_t(i)];
  }
}

void Blur(Plane& p, int radius, bool wrap) {
  if (radius <= 0) return;
  for (int pass = 0; pass < 3; ++pass) {
    BoxPass(p, radius, true, wrap);
    BoxPass(p, radius, false, wrap);
  }
}

}  // namespace

void BlurWrapped(Plane& plane, int radius) { Blur(plane, radius, true); }
void BlurClamped(Plane& plane, int radius) { Blur(plane, radius, false); }

QImage ToGreyByRank(const Plane& plane, double power) {
  const size_t n = plane.v.size();
  std::vector<uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  // Ties broken by position keep the result deterministic.
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    return plane.v[a] < plane.v[b] || (plane.v[a] == plane.v[b] && a < b);
  });
  std::vector<uint8_t> grey(n);
  for (size_t rank = 0; rank < n; ++rank) {
    // At power 2 the middle rank gives about 64. Equal values still get different ranks, so a flat
    // plane comes out as a ramp. A single pixel takes 1.0, as n - 1 would be zero.
    const double u = n > 1 ? double(rank) / double(n - 1) : 1.0;
    grey[order[rank]] = uint8_t(std::lround(255.0 * std::pow(u, power)));
  }
  QImage image(plane.width, plane.height, QImage::Format_Grayscale8);
  // Copied row by row, because QImage pads its scan lines to 4 bytes and the grey vector has no
  // padding.
  for (int y = 0; y < plane.height; ++y)
    std::copy_n(grey.begin() + ptrdiff_t(y) * plane.width, plane.width, image.scanLine(y));
  return image;
}

QImage ToBrush(const Plane& grey, const Plane& alpha) {
  // The size comes from grey alone, so alpha must have the same size.
  QImage image(grey.width, grey.height, QImage::Format_ARGB32);
  for (int y = 0; y < grey.height; ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < grey.width; ++x) {
      const int g = int(std::lround(255.0 * std::clamp(double(grey.at(x, y)), 0.0, 1.0)));
      const int a = int(std::lround(255.0 * std::clamp(double(alpha.at(x, y)), 0.0, 1.0)));
      line[x] = qRgba(g, g, g, a);
    }
  }
  return image;
}

bool WritePng(const QImage& image, const QString& path) {
  QImageWriter writer(path, "png");
  if (writer.write(image)) return true;
  std::fprintf(stderr, "texturegen: cannot write %s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
  return false;
}

}  // namespace texturegen
