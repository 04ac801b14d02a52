/*
 * Computes with integer rectangles whose right and bottom edges lie one past the last pixel, which
 * is why the point methods limit to right - 1 and bottom - 1. The wrapping methods treat the
 * rectangle as one period of a plane repeating in both directions. SplitIntoPieces caps the count
 * and leaves the cutting to SplitGrid, which calls itself on the strip its grid leaves over;
 * SplitIntoTiles cuts by a fixed side length instead.
 */
#include "image/rect.h"

#include <algorithm>
#include <cmath>

// The % operator keeps the sign of a, so a negative remainder is lifted by m: -3 modulo 10 gives
// 7. Needs m > 0.
int PositiveModulo(int a, int m) {
  int r = a % m;
  return r < 0 ? r + m : r;
}

void Rect::Intersect(const Rect& o) {
  left = std::max(left, o.left);
  top = std::max(top, o.top);
  right = std::min(right, o.right);
  bottom = std::min(bottom, o.bottom);
  // Rectangles that merely touch share no pixel, and disjoint ones would leave inverted edges;
  // both end in Clear.
  if (!(left < right) || !(top < bottom)) Clear();
}

// An empty operand is skipped, so its coordinates cannot stretch the union.
Rect Rect::United(const Rect& o) const {
  if (o.IsEmpty()) return *this;
  if (IsEmpty()) return o;
  return Rect(std::min(left, o.left), std::min(top, o.top), std::max(right, o.right),
              std::max(bottom, o.bottom));
}

Rect Rect::ScaledRounded(double s) const {
  // Halves round upward for negative edges too (-2.5 gives -2), and an edge shared by two
  // rectangles rounds the same way in both, so neighbours still meet.
  auto round = [s](int32_t e) { return int32_t(std::floor(e * s + 0.5)); };
  return Rect(round(left), round(top), round(right), round(bottom));
}

void Rect::DivideOutward(double f) { DivideOutwardXY(f, f); }

// For positive factors the result covers the whole divided area: edges 5 and 11 divided by 4
// become 1 and 3.
void Rect::DivideOutwardXY(double fx, double fy) {
  const double rx = 1.0 / fx;
  const double ry = 1.0 / fy;
  left = int32_t(std::floor(left * rx));
  top = int32_t(std::floor(top * ry));
  right = int32_t(std::ceil(right * rx));
  bottom = int32_t(std::ceil(bottom * ry));
}

// Edges from 0 up all round upward, so neighbours keep their common edge: 0..5 and 5..9 divided by
// 2 become 0..3 and 3..5.
void Rect::DivideCeil(int factor) {
  left = (left + factor - 1) / factor;
  top = (top + factor - 1) / factor;
  right = (right + factor - 1) / factor;
  bottom = (bottom + factor - 1) / factor;
}

bool Rect::IsInside(const Rect& o) const {
  if (IsEmpty()) return true;
  return o.left <= left && o.top <= top && right <= o.right && bottom <= o.bottom;
}

Point Rect::ClampPoint(Point p) const {
  return Point{p.x < left ? left : std::min(p.x, right - 1), p.y < top ? top : std::min(p.y, bottom - 1)};
}

// The upper limit is the last pixel's coordinate, not the edge: 9.7 in 0..10 becomes 9.
PointD Rect::ClampPointD(PointD p) const {
  return PointD{p.x < left ? double(left) : std::min(p.x, double(right - 1)),
                p.y < top ? double(top) : std::min(p.y, double(bottom - 1))};
}

namespace {

// Mirrors about the border pixel without repeating it: in 0..9, -3 gives 3 and 11 gives 7. It
// mirrors once only, so a distant value can still be outside and the callers must check.
template <typename V>
V MirrorOnce(V v, V low, V high) {
  if (v < low) return V(2) * low - v;
  if (v > high) return V(2) * high - v;
  return v;
}

template <typename V>
V ClampInto(V v, V low, V high) {
  return v < low ? low : std::min(v, high);
}

}  // namespace

PointF Rect::ReflectPointF(PointF p) const {
  const float l = float(left), r = float(right - 1), t = float(top), b = float(bottom - 1);
  float x = MirrorOnce(p.x, l, r);
  float y = MirrorOnce(p.y, t, b);
  if (x >= l && x < float(right) && y >= t && y < float(bottom)) return PointF{x, y};
  return PointF{ClampInto(x, l, r), ClampInto(y, t, b)};
}

// A point too far out for one mirror is clamped: x = -25 in 0..10 mirrors to 25 and ends at 9.
Point Rect::ReflectPoint(Point p) const {
  int32_t x = MirrorOnce(p.x, left, right - 1);
  int32_t y = MirrorOnce(p.y, top, bottom - 1);
  if (Contains(Point{x, y})) return Point{x, y};
  return Point{ClampInto(x, left, right - 1), ClampInto(y, top, bottom - 1)};
}

// Tries each difference as it is and one period either way. At width 100, x values 95 and 5 differ
// by 90 or, wrapped, by -10, so the squared distance is 100 if y is equal.
double Rect::WrappedDistanceSquared(PointD a, PointD b) const {
  const double dx = a.x - b.x, dy = a.y - b.y, w = Width(), h = Height();
  double best = dx * dx + dy * dy;
  for (double cx : {dx, dx - w, dx + w}) {
    for (double cy : {dy, dy - h, dy + h}) best = std::min(best, cx * cx + cy * cy);
  }
  return best;
}

PointD Rect::WrappedOffset(PointD a, PointD b) const {
  const double dx = a.x - b.x, dy = a.y - b.y, w = Width(), h = Height();
  const PointD candidates[9] = {{dx, dy},         {dx - w, dy - h}, {dx, dy - h},
                                {dx + w, dy - h}, {dx - w, dy},     {dx + w, dy},
                                {dx - w, dy + h}, {dx, dy + h},     {dx + w, dy + h}};
  PointD best = candidates[0];
  double bestSq = best.x * best.x + best.y * best.y;
  for (const PointD& c : candidates) {
    const double sq = c.x * c.x + c.y * c.y;
    // The strict comparison keeps the earlier candidate on a tie, so the unwrapped offset wins at
    // exactly half a period: 50 at width 100 stays 50, not -50.
    if (sq < bestSq) {
      best = c;
      bestSq = sq;
    }
  }
  return best;
}

// This rectangle must not be empty, since its width and height serve as moduli.
std::vector<Rect> Rect::SplitWrapped(const Rect& area) const {
  std::vector<Rect> pieces;
  if (area.IsEmpty()) return pieces;
  const int w = Width(), h = Height();
  const int x0 = left + PositiveModulo(area.left - left, w);
  const int x1 = left + PositiveModulo(area.right - left, w);
  const int y0 = top + PositiveModulo(area.top - top, h);
  const int y1 = top + PositiveModulo(area.bottom - top, h);

  struct Span { int from, to; };
  std::vector<Span> spans;
  // An area at least one period wide takes the full width once, so no column is covered twice.
  // Otherwise x0 >= x1 marks a crossing of the right edge: 90..115 in 0..100 gives 90 and 15,
  // hence 90..100 and 0..15. Rows follow the same rule below.
  if (area.Width() >= w) spans.push_back({left, right});
  else if (x0 < x1) spans.push_back({x0, x1});
  else { spans.push_back({x0, right}); spans.push_back({left, x1}); }

  for (const Span& s : spans) {
    if (area.Height() >= h) pieces.emplace_back(s.from, top, s.to, bottom);
    else if (y0 < y1) pieces.emplace_back(s.from, y0, s.to, y1);
    else {
      pieces.emplace_back(s.from, y0, s.to, bottom);
      pieces.emplace_back(s.from, top, s.to, y1);
    }
  }
  return pieces;
}

namespace {

// Shorter side over longer: 1 for a square, towards 0 for a sliver.
float Squareness(float a, float b) { return a > b ? b / a : a / b; }

// The grid-and-remainder split for a count that every axis can hold.
void SplitGrid(const Rect& r, uint32_t n, std::vector<Rect>& out) {
  if (n <= 1) {
    out.push_back(r);
    return;
  }
  const uint32_t w = uint32_t(std::max(r.Width(), 0));
  const uint32_t h = uint32_t(std::max(r.Height(), 0));
  uint32_t cols = 1, rows = 1;
  bool preferRows = false;
  // Adds a row or a column at a time, whichever leaves the squarer cell, and tries the other if
  // the first would exceed n. A 100 x 100 area with n = 5 stops at 2 x 2, one piece short.
  for (;;) {
    const float sRow = Squareness(float(w) / float(cols), float(h) / float(rows + 1));
    const float sCol = Squareness(float(w) / float(cols + 1), float(h) / float(rows));
    preferRows = sCol <= sRow;
    if (preferRows) {
      if (cols * (rows + 1) <= n) ++rows;
      else if ((cols + 1) * rows <= n) ++cols;
      else break;
    } else {
      if ((cols + 1) * rows <= n) ++cols;
      else if (cols * (rows + 1) <= n) ++rows;
      else break;
    }
  }
  const uint32_t remaining = n - cols * rows;
  // Cells get an equal share of the area so that the strip keeps enough for the remaining pieces.
  // In the 100 x 100 case the target is 2000: cells are 50 wide and 40 high, leaving a strip of
  // 100 x 20 for the fifth piece.
  const uint64_t target = uint64_t(w) * h / n;
  uint32_t cellW, cellH;
  if (preferRows) {
    cellW = w / cols;
    cellH = cellW == 0 ? 0 : uint32_t(std::min<uint64_t>(target / cellW, h));
  } else {
    cellH = h / rows;
    cellW = cellH == 0 ? 0 : uint32_t(std::min<uint64_t>(target / cellH, w));
  }

  // The list may already hold pieces from outer calls; the edge corrections below must touch only
  // those added from here on.
  const size_t first = out.size();
  for (uint32_t j = 0; j < rows; ++j) {
    for (uint32_t i = 0; i < cols; ++i) {
      Rect p;
      p.left = std::min<int64_t>(r.left + int64_t(i) * cellW, r.right);
      p.right = std::min<int64_t>(int64_t(p.left) + cellW, r.right);
      p.top = std::min<int64_t>(r.top + int64_t(j) * cellH, r.bottom);
      p.bottom = std::min<int64_t>(int64_t(p.top) + cellH, r.bottom);
      out.push_back(p);
    }
  }

  Rect united;
  bool anyNonEmpty = false;
  int32_t maxRight = out[first].right, maxBottom = out[first].bottom;
  for (size_t k = first; k < out.size(); ++k) {
    if (!out[k].IsEmpty()) {
      united = anyNonEmpty ? united.United(out[k]) : out[k];
      anyNonEmpty = true;
    }
    maxRight = std::max(maxRight, out[k].right);
    maxBottom = std::max(maxBottom, out[k].bottom);
  }
  if (!anyNonEmpty) united = out.back();
  std::vector<bool> atRight, atBottom;
  for (size_t k = first; k < out.size(); ++k) {
    atRight.push_back(out[k].right == maxRight);
    atBottom.push_back(out[k].bottom == maxBottom);
  }
  // Integer division can leave pixels over at the far side. The outermost cells are stretched over
  // them, except on the side where the strip begins: three columns in a width of 10 are 3 wide,
  // and the last becomes 6..10.
  const bool closeRight = remaining == 0 || preferRows;
  const bool closeBottom = remaining == 0 || !preferRows;
  for (size_t k = first; k < out.size(); ++k) {
    if (closeBottom && atBottom[k - first]) out[k].bottom = r.bottom;
    if (closeRight && atRight[k - first]) out[k].right = r.right;
  }
  if (remaining == 0) return;
  const Rect strip = preferRows ? Rect(r.left, united.bottom, r.right, r.bottom)
                                : Rect(united.right, r.top, r.right, r.bottom);
  // A thin strip holds fewer pieces than asked; never make an empty one.
  const int64_t fit = std::min<int64_t>({int64_t(remaining), strip.Width(), strip.Height()});
  if (fit >= 1) SplitGrid(strip, uint32_t(fit), out);
}

}  // namespace

// A count of 1 or less returns the rectangle itself, even an empty one. Larger counts are capped
// by the shorter side, so 3 x 200 yields at most 3 pieces.
std::vector<Rect> Rect::SplitIntoPieces(int n) const {
  std::vector<Rect> pieces;
  if (n <= 1) {
    pieces.push_back(*this);
    return pieces;
  }
  if (IsEmpty()) return pieces;
  const int count = std::min({n, Width(), Height()});
  SplitGrid(*this, uint32_t(count), pieces);
  return pieces;
}

std::vector<Rect> Rect::SplitIntoTiles(int t) const {
  std::vector<Rect> tiles;
  if (IsEmpty() || t <= 0) return tiles;
  const int64_t count = ((int64_t(t) + Height() - 1) / t) * ((int64_t(t) + Width() - 1) / t);
  tiles.reserve(size_t(count));
  // Rows are laid from the bottom up, so a short row ends at the top and a narrow column at the
  // right: height 10 with t = 4 gives 6..10, 2..6 and 0..2. The 64-bit steps keep a large t from
  // overflowing before the limit applies.
  for (int32_t rowBottom = bottom; rowBottom > top;) {
    const int32_t rowTop = int32_t(std::max<int64_t>(int64_t(rowBottom) - t, top));
    for (int32_t x = left; x < right;) {
      const int32_t x1 = int32_t(std::min<int64_t>(int64_t(x) + t, right));
      tiles.emplace_back(x, rowTop, x1, rowBottom);
      x = x1;
    }
    rowBottom = rowTop;
  }
  return tiles;
}
