// Anti-aliased pen lines of varying width. A line is a chain of samples
// (centre and radius); each sample is a soft-edged disc and each pair of
// neighbours is joined by a soft-edged quadrilateral. The pieces of one line
// overlap, so a collector keeps the largest coverage per pixel and hands
// every touched pixel on once when the line ends: a line never darkens
// itself, while separate lines still build up.
//
// Pixel (i, j) is the point (i, j). Geometry in double precision;
// single-threaded, everything lives on the caller's stack.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "image/rect.h"

struct PenSample {
  double x = 0.0;
  double y = 0.0;
  double radius = 0.0;  // half the line width, not negative
};

namespace KWRasterize {

class IDrawPixel {
 public:
  virtual void DrawPixel(const int point[2], double coverage) = 0;
  virtual ~IDrawPixel() = default;
};

// Collects the largest coverage per pixel (zero included) and passes each
// collected pixel once to the target when destroyed, rows top-down and x
// ascending within a row. The draws are kept as they come and sorted once at
// the end, which costs far less than a search per draw.
class MaxDrawer final : public IDrawPixel {
 public:
  explicit MaxDrawer(IDrawPixel& target) : target_(&target) {}
  MaxDrawer(const MaxDrawer&) = delete;
  MaxDrawer& operator=(const MaxDrawer&) = delete;
  ~MaxDrawer() override;

  void DrawPixel(const int point[2], double coverage) override;

 private:
  IDrawPixel* target_;
  std::vector<std::pair<uint64_t, double>> draws_;  // (row-major key, coverage)
};

}  // namespace KWRasterize

// The disc of one sample: full out to max(radius, softness) - softness,
// fading to 0 over the outer softness; a radius below the softness draws at
// the softness with its intensity scaled by radius / softness.
void RasterizeDisc(KWRasterize::IDrawPixel& sink, const Rect& bounds, const PenSample& centre, double radius,
                   double softness);

// One line into the sink, never outside bounds; fewer than two samples draw
// nothing.
void RasterizeWideLine(KWRasterize::IDrawPixel& sink, const Rect& bounds, const std::vector<PenSample>& samples,
                       double softness);

// The discs and joins of one line, each handed to the sink as drawn, without
// the collector: overlapping pieces reach a pixel more than once. For
// measuring what the collector costs.
void RasterizeWideLinePieces(KWRasterize::IDrawPixel& sink, const Rect& bounds,
                             const std::vector<PenSample>& samples, double softness);
