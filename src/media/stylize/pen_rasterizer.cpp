/*
 * Turns a chain of pen samples into per-pixel coverage. RasterizeWideLine puts a MaxDrawer in
 * front of the sink and lets RasterizeWideLinePieces draw discs and joins into it; the sink
 * receives nothing until the collector is destroyed at the end of the call. Softness is a divisor
 * throughout and must be above 0.
 */
#include "media/stylize/pen_rasterizer.h"

#include <algorithm>
#include <cmath>

namespace KWRasterize {

namespace {

// Orders by y, then x, both as signed values.
uint64_t RowMajorKey(int x, int y) {
  // Flipping the sign bit makes unsigned order match signed order: -1 becomes 0x7FFFFFFF and sorts
  // before 0, which becomes 0x80000000.
  return (uint64_t(uint32_t(y) ^ 0x80000000u) << 32) | uint64_t(uint32_t(x) ^ 0x80000000u);
}

}  // namespace

MaxDrawer::~MaxDrawer() {
  // Passes on even when the line was cut short by an exception; a throwing
  // target leaves the list to be freed and its exception to continue.
  std::sort(draws_.begin(), draws_.end(),
            [](const std::pair<uint64_t, double>& a, const std::pair<uint64_t, double>& b) { return a.first < b.first; });
  // Equal keys are neighbours after the sort, so one pass finds each pixel's maximum; the order of
  // draws within a pixel does not matter.
  for (size_t i = 0; i < draws_.size();) {
    const uint64_t key = draws_[i].first;
    double largest = draws_[i].second;
    for (++i; i < draws_.size() && draws_[i].first == key; ++i) largest = std::max(largest, draws_[i].second);
    // Undoes RowMajorKey: x sits in the low 32 bits, y in the high ones.
    const int point[2] = {int(uint32_t(key) ^ 0x80000000u), int(uint32_t(key >> 32) ^ 0x80000000u)};
    target_->DrawPixel(point, largest);
  }
}

void MaxDrawer::DrawPixel(const int point[2], double coverage) {
  draws_.emplace_back(RowMajorKey(point[0], point[1]), coverage);
}

}  // namespace KWRasterize

namespace {

// Integer rectangle from the floor of the least to the ceiling of the
// greatest coordinates, clipped to bounds; empty when it misses them or a
// coordinate is not finite.
Rect ClippedBox(double left, double top, double right, double bottom, bool floorLeading, const Rect& bounds) {
  if (!(std::isfinite(left) && std::isfinite(top) && std::isfinite(right) && std::isfinite(bottom)))
    return Rect{0, 0, 0, 0};
  // Clamped before the conversion, since turning a double outside int's range into an int is
  // undefined.
  const double lo = -1e9, hi = 1e9;
  auto leading = [&](double v) { return std::clamp(floorLeading ? std::floor(v) : std::ceil(v), lo, hi); };
  Rect box{int(leading(left)), int(leading(top)), int(std::clamp(std::ceil(right), lo, hi)),
           int(std::clamp(std::ceil(bottom), lo, hi))};
  box = box.Intersected(bounds);
  if (box.IsEmpty()) return Rect{0, 0, 0, 0};
  return box;
}

// Signed distance of p from the line through o along the unit direction v.
double SideDistance(double px, double py, double ox, double oy, double vx, double vy) {
  // Positive on the inner side when a join's corners are walked A, B, D, C, as below; a zero
  // direction gives 0.
  return (px - ox) * vy - (py - oy) * vx;
}

}  // namespace

void RasterizeDisc(KWRasterize::IDrawPixel& sink, const Rect& bounds, const PenSample& centre, double radius,
                   double softness) {
  const double R = std::max(radius, softness);
  // A radius of 0.5 at softness 1 draws a disc of radius 1 whose centre reaches only 0.5, so thin
  // lines fade instead of breaking up.
  const double k = std::min(1.0, radius / softness);
  const Rect box = ClippedBox(centre.x - R, centre.y - R, centre.x + R, centre.y + R, false, bounds);
  for (int y = box.top; y < box.bottom; ++y) {
    for (int x = box.left; x < box.right; ++x) {
      const double d = std::hypot(double(x) - centre.x, double(y) - centre.y);
      if (d < R) {
        const int p[2] = {x, y};
        sink.DrawPixel(p, std::min(1.0, (R - d) / softness) * k);
      }
    }
  }
}

void RasterizeWideLine(KWRasterize::IDrawPixel& sink, const Rect& bounds, const std::vector<PenSample>& samples,
                       double softness) {
  if (samples.size() < 2) return;
  KWRasterize::MaxDrawer collector(sink);
  RasterizeWideLinePieces(collector, bounds, samples, softness);
}

void RasterizeWideLinePieces(KWRasterize::IDrawPixel& collector, const Rect& bounds,
                             const std::vector<PenSample>& samples, double softness) {
  if (samples.size() < 2) return;
  for (size_t i = 0; i + 1 < samples.size(); ++i) {
    const PenSample& s0 = samples[i];
    const PenSample& s1 = samples[i + 1];
    RasterizeDisc(collector, bounds, s0, s0.radius, softness);

    const double R0 = std::max(s0.radius, softness);
    const double R1 = std::max(s1.radius, softness);
    const double dx = s1.x - s0.x, dy = s1.y - s0.y;
    const double length = std::hypot(dx, dy);
    double nx = 1.0, ny = 0.0;
    if (length >= 1e-10) {
      nx = dy / length;
      ny = -dx / length;
    }
    const double ax = s0.x + R0 * nx, ay = s0.y + R0 * ny;
    const double bx = s0.x - R0 * nx, by = s0.y - R0 * ny;
    const double cx = s1.x + R1 * nx, cy = s1.y + R1 * ny;
    const double ex = s1.x - R1 * nx, ey = s1.y - R1 * ny;  // corner D
    auto unit = [](double fx, double fy, double tx, double ty, double& vx, double& vy) {
      const double l = std::hypot(tx - fx, ty - fy);
      vx = l > 0.0 ? (tx - fx) / l : 0.0;
      vy = l > 0.0 ? (ty - fy) / l : 0.0;
    };
    double startX, startY, sideBDX, sideBDY, endX, endY, sideCAX, sideCAY;
    unit(ax, ay, bx, by, startX, startY);
    unit(bx, by, ex, ey, sideBDX, sideBDY);
    unit(ex, ey, cx, cy, endX, endY);
    unit(cx, cy, ax, ay, sideCAX, sideCAY);
    // Evens out the dimming of thin samples along the join: radii 0.25 and 2 at softness 1 give
    // (0.25 + 1) / 2 = 0.625.
    const double intensity = (std::min(1.0, s0.radius / softness) + std::min(1.0, s1.radius / softness)) / 2.0;
    const Rect box = ClippedBox(std::min({ax, bx, cx, ex}), std::min({ay, by, cy, ey}), std::max({ax, bx, cx, ex}),
                                std::max({ay, by, cy, ey}), true, bounds);
    for (int y = box.top; y < box.bottom; ++y) {
      for (int x = box.left; x < box.right; ++x) {
        const double px = x, py = y;
        // The start edge belongs to the join and the end edge does not. Neither is softened, as
        // the discs round the ends; only the two long sides fade.
        if (SideDistance(px, py, ax, ay, startX, startY) < 0.0) continue;
        if (!(SideDistance(px, py, ex, ey, endX, endY) > 0.0)) continue;
        const double side = std::min(SideDistance(px, py, cx, cy, sideCAX, sideCAY),
                                     SideDistance(px, py, bx, by, sideBDX, sideBDY));
        const int p[2] = {x, y};
        collector.DrawPixel(p, std::clamp(side / softness, 0.0, 1.0) * intensity);
      }
    }
  }
  // The loop draws the disc of each pair's first sample, which leaves the last one to be drawn
  // here.
  RasterizeDisc(collector, bounds, samples.back(), samples.back().radius, softness);
}
