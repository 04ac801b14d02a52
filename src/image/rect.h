// Integer rectangles and points in document coordinates.
//
// Left and top are inclusive, right and bottom exclusive. A rectangle is empty
// unless left < right and top < bottom; (0, 0, 0, 0) is the canonical empty
// result of an intersection. Plain values, no Qt: the host plug-in links them.
#pragma once

#include <cstdint>
#include <vector>

struct Point {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const Point& o) const { return x == o.x && y == o.y; }
};

struct PointF {
  float x = 0;
  float y = 0;
};

struct PointD {
  double x = 0;
  double y = 0;
};

// a mod m in [0, m) for m > 0.
int PositiveModulo(int a, int m);

struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  constexpr Rect() = default;
  constexpr Rect(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}

  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  // Pixel count in 64 bits; 0 for an empty rectangle.
  int64_t Area() const { return IsEmpty() ? 0 : int64_t(Width()) * Height(); }

  void Set(int32_t l, int32_t t, int32_t r, int32_t b) { left = l; top = t; right = r; bottom = b; }
  static Rect FromCorners(Point topLeft, Point bottomRight) {
    return Rect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
  }
  void SetBottomRight(Point p) { right = p.x; bottom = p.y; }

  // All four edges equal: two different empty rectangles are not equal.
  bool operator==(const Rect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  bool operator!=(const Rect& o) const { return !(*this == o); }

  void Clear() { left = top = right = bottom = 0; }
  bool IsEmpty() const { return !(left < right && top < bottom); }

  void Inflate(int d) { left -= d; top -= d; right += d; bottom += d; }
  Rect Inflated(int d) const { return Rect(left - d, top - d, right + d, bottom + d); }
  Rect InflatedXY(int dx, int dy) const { return Rect(left - dx, top - dy, right + dx, bottom + dy); }

  void Intersect(const Rect& other);
  Rect Intersected(const Rect& other) const { Rect r = *this; r.Intersect(other); return r; }
  // Smallest rectangle enclosing both; an empty side is ignored.
  Rect United(const Rect& other) const;

  void Offset(Point d) { left += d.x; right += d.x; top += d.y; bottom += d.y; }
  void Scale(int factor) { left *= factor; top *= factor; right *= factor; bottom *= factor; }
  Rect ScaledRounded(double s) const;
  void DivideOutward(double f);
  void DivideOutwardXY(double fx, double fy);
  void DivideCeil(int factor);

  // True when this rectangle is empty or lies within other.
  bool IsInside(const Rect& other) const;
  bool Contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }

  Point ClampPoint(Point p) const;
  PointD ClampPointD(PointD p) const;
  // One mirror about the edge pixel, then a clamp.
  PointF ReflectPointF(PointF p) const;
  Point ReflectPoint(Point p) const;

  // Torus geometry with this rectangle's size as the period.
  double WrappedDistanceSquared(PointD a, PointD b) const;
  PointD WrappedOffset(PointD a, PointD b) const;
  std::vector<Rect> SplitWrapped(const Rect& area) const;

  // n pieces of about equal area, close to square, for n parallel workers. A
  // rectangle thinner than n pixels gives fewer pieces (min(n, width, height)),
  // never an empty or overlapping one; an empty rectangle gives none.
  std::vector<Rect> SplitIntoPieces(int n) const;
  // Tiles of at most tileSize x tileSize, bottom row first, left to right.
  std::vector<Rect> SplitIntoTiles(int tileSize) const;
};

struct RectD {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;

  void Inflate(double d) { left -= d; top -= d; right += d; bottom += d; }
};
