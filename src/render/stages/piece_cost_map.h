// How the work of a Render stage spreads over its block, as a medium
// estimates it from the strokes its set-up planned: a coarse grid of
// weights in the block's coordinates. The stage hands its pieces to the
// pool dearest first, so the pieces still running when the others are done
// are short ones. Only the order depends on it, never a pixel.
#pragma once

#include <cstddef>
#include <vector>

#include "image/rect.h"

class PieceCostMap {
 public:
  // Cells of cellSide pixels (at least 1) over area; an empty area holds
  // nothing.
  explicit PieceCostMap(const Rect& area, int cellSide = 32);

  // Adds cost at (x, y); a point outside the area (or NaN) goes to the
  // nearest cell, a cost that is not positive nowhere.
  void Add(double x, double y, double cost);
  // The cells that meet r, each by the share of its area inside r.
  double CostOf(const Rect& r) const;
  bool IsEmpty() const { return total_ <= 0.0; }

 private:
  Rect area_;
  int side_ = 1;
  double inverseSide_ = 1.0;
  int columns_ = 0;
  int rows_ = 0;
  std::vector<double> cells_;
  double total_ = 0.0;
};

// The indices of costs, largest first; equal costs keep their order.
std::vector<size_t> DearestFirst(const std::vector<double>& costs);
