/*
 * Spreads estimated stroke costs over a coarse grid and reads them back per rectangle, so that
 * tasks can be ordered by cost. Add collects the weights, CostOf sums them for a piece, and
 * DearestFirst turns the pieces' sums into an order.
 */
#include "render/stages/piece_cost_map.h"

#include <algorithm>
#include <cmath>
#include <numeric>

PieceCostMap::PieceCostMap(const Rect& area, int cellSide)
    : area_(area), side_(std::max(1, cellSide)), inverseSide_(1.0 / double(side_)) {
  if (area.IsEmpty()) return;
  // Rounds up in 64 bits: a width of 100 with side 32 gives 4 columns, the last only 4 pixels
  // wide.
  columns_ = int((int64_t(area.Width()) + side_ - 1) / side_);
  rows_ = int((int64_t(area.Height()) + side_ - 1) / side_);
  cells_.assign(size_t(columns_) * size_t(rows_), 0.0);
}

void PieceCostMap::Add(double x, double y, double cost) {
  if (cells_.empty() || !(cost > 0.0)) return;
  const auto cell = [this](double v, int origin, int count) {
    // The range is tested in double before the cast, since converting an out-of-range double to
    // int is undefined.
    const double c = (v - double(origin)) * inverseSide_;
    if (!(c >= 1.0)) return 0;  // NaN too
    return c >= double(count) ? count - 1 : int(c);
  };
  cells_[size_t(cell(y, area_.top, rows_)) * size_t(columns_) + size_t(cell(x, area_.left, columns_))] += cost;
  total_ += cost;
}

double PieceCostMap::CostOf(const Rect& r) const {
  const Rect inside = r.Intersected(area_);
  if (cells_.empty() || inside.IsEmpty()) return 0.0;
  // The right and bottom edges are exclusive, hence the minus 1; without it a piece ending on a
  // cell border would take in the next cell.
  const int c0 = (inside.left - area_.left) / side_, c1 = (inside.right - 1 - area_.left) / side_;
  const int r0 = (inside.top - area_.top) / side_, r1 = (inside.bottom - 1 - area_.top) / side_;
  double sum = 0.0;
  for (int row = r0; row <= r1; ++row) {
    const int top = area_.top + row * side_;
    const int rowBottom = int(std::min<int64_t>(int64_t(top) + side_, area_.bottom));
    const double h = double(std::min(rowBottom, inside.bottom) - std::max(top, inside.top));
    for (int column = c0; column <= c1; ++column) {
      const double weight = cells_[size_t(row) * size_t(columns_) + size_t(column)];
      if (weight == 0.0) continue;
      const int left = area_.left + column * side_;
      const int columnRight = int(std::min<int64_t>(int64_t(left) + side_, area_.right));
      const double w = double(std::min(columnRight, inside.right) - std::max(left, inside.left));
      // Divides by the cell's real, clipped size: in that 4-pixel column, a full-height piece
      // covering 2 pixels gets half the weight.
      sum += weight * (w * h) / (double(columnRight - left) * double(rowBottom - top));
    }
  }
  return sum;
}

std::vector<size_t> DearestFirst(const std::vector<double>& costs) {
  std::vector<size_t> order(costs.size());
  std::iota(order.begin(), order.end(), size_t(0));
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return costs[a] > costs[b]; });
  return order;
}
