// The exact integer polygon scan conversion behind the stroke strips and the
// brush dabs. Internal to the toolkit: both converters instantiate it with
// their own span writer, so they cover exactly the same pixels.
//
// Covered pixel rule for integer vertices: (x, y) is painted when
// topY <= y < bottomY and ceil(xl(y)) <= x < ceil(xr(y)); top and left edges
// are inclusive, so triangles sharing an edge never paint a pixel twice and
// never leave a gap. Only clip's rows and columns are visited, yet texture
// positions are the same as without clipping, so tiles join exactly.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "image/rect.h"

namespace scan_detail {

// Vertices beyond this many pixels from the origin are refused: every step
// then fits easily in 64 bits and a broken stroke cannot stall a tile.
constexpr int32_t kMaxVertexCoordinate = 1 << 24;

inline bool VertexInRange(const Point& p) {
  return std::abs(int64_t(p.x)) <= kMaxVertexCoordinate && std::abs(int64_t(p.y)) <= kMaxVertexCoordinate;
}

// One chain edge, stepped row by row: x stays at the ceiling of the exact
// edge position and the texture position follows in 16.16.
struct Edge {
  int64_t x = 0;
  int64_t direction = 1;
  int64_t step = 0;
  int64_t remainder = 0;
  int64_t error = 0;
  int64_t dy = 1;
  int64_t rows = 0;
  int64_t u = 0, v = 0, du = 0, dv = 0;

  void Setup(const Point& from, const Point& to, const Point& texFrom, const Point& texTo) {
    dy = int64_t(to.y) - from.y;
    const int64_t dx = int64_t(to.x) - from.x;
    const int64_t adx = dx < 0 ? -dx : dx;
    x = from.x;
    direction = dx >= 0 ? 1 : -1;
    step = (adx / dy) * direction;
    remainder = adx % dy;
    error = dx >= 0 ? 0 : 1 - dy;
    rows = dy;
    u = int64_t(texFrom.x) * 65536;
    v = int64_t(texFrom.y) * 65536;
    du = (int64_t(texTo.x) * 65536 - u) / dy;
    dv = (int64_t(texTo.y) * 65536 - v) / dy;
  }

  void StepRow() {
    x += step;
    error += remainder;
    if (error > 0) {
      x += direction;
      error -= dy;
    }
    u += du;
    v += dv;
  }

  // StepRow k times over: the error stays in (-dy, 0] after every step, so
  // the carries it made are the ceiling of its total over dy.
  void StepRows(int64_t k) {
    x += k * step;
    const int64_t total = error + k * remainder;
    if (total > 0) {
      const int64_t carries = (total + dy - 1) / dy;
      x += carries * direction;
      error = total - carries * dy;
    } else {
      error = total;
    }
    u += k * du;
    v += k * dv;
  }
};


// Walks from vertex `at` (the vertex the chain stands on) in `direction`
// through the polygon, skipping horizontal edges. Returns false when the walk
// reached the bottom vertex (or could only go upwards): the polygon is done.
inline bool NextEdge(Edge& edge, int& at, int direction, int bottom, const Point* vertices,
                     const Point* texture, int count) {
  for (int guard = 0; guard < count; ++guard) {
    if (at == bottom) return false;
    int next = at + direction;
    if (next < 0) next = count - 1;
    if (next >= count) next = 0;
    if (vertices[next].y == vertices[at].y) {
      at = next;
      continue;
    }
    if (vertices[next].y < vertices[at].y) return false;
    edge.Setup(vertices[at], vertices[next], texture[at], texture[next]);
    at = next;
    return true;
  }
  return false;
}

// Moves a chain edge k rows down as the row loop would, walking on to the
// next edges where the rows run out. False when the polygon ends first.
inline bool SkipRows(Edge& edge, int64_t k, int& at, int direction, int bottom, const Point* vertices,
                     const Point* texture, int count) {
  while (k >= edge.rows) {
    k -= edge.rows;
    if (!NextEdge(edge, at, direction, bottom, vertices, texture, count)) return false;
  }
  if (k > 0) {
    edge.StepRows(k);
    edge.rows -= k;
  }
  return true;
}

// odd = false: clockwise on screen (even strip triangles); odd = true:
// counter-clockwise. A polygon of the other winding paints nothing.
// span(y, xBegin, xEnd, u, v, su, sv) draws clip-limited pixels xBegin..xEnd-1
// of row y; the first at 16.16 texture position (u, v), then stepping by (su, sv).
template <typename SpanWriter>
void ScanConvertPolygon(const Point* vertices, const Point* texture, int count, const Rect& clip, bool odd,
                        SpanWriter&& span) {
  if (count < 3 || vertices == nullptr || texture == nullptr) return;
  for (int i = 0; i < count; ++i)
    if (!VertexInRange(vertices[i])) return;

  // The extremes start from a real vertex, so any row number works. The even
  // converter keeps the first index reaching an extreme, the odd one the last.
  int top = odd ? count - 1 : 0;
  int bottom = top;
  for (int k = 1; k < count; ++k) {
    const int i = odd ? count - 1 - k : k;
    if (vertices[i].y < vertices[top].y) top = i;
    if (vertices[i].y > vertices[bottom].y) bottom = i;
  }
  if (vertices[top].y >= vertices[bottom].y) return;
  // Edges stay between their ends' columns, so a polygon beside the clip
  // paints nothing there: skip walking it.
  int32_t minX = vertices[0].x, maxX = vertices[0].x;
  for (int i = 1; i < count; ++i) {
    minX = std::min(minX, vertices[i].x);
    maxX = std::max(maxX, vertices[i].x);
  }
  if (vertices[bottom].y <= clip.top || vertices[top].y >= clip.bottom || maxX <= clip.left || minX >= clip.right)
    return;

  const int leftDirection = odd ? 1 : -1;
  const int rightDirection = -leftDirection;
  Edge left, right;
  int leftAt = top, rightAt = top;
  if (!NextEdge(left, leftAt, leftDirection, bottom, vertices, texture, count)) return;
  if (!NextEdge(right, rightAt, rightDirection, bottom, vertices, texture, count)) return;

  int64_t y = vertices[top].y;
  // Rows above the clip paint nothing: the edges jump straight to its top.
  if (y < clip.top) {
    const int64_t above = int64_t(clip.top) - y;
    if (!SkipRows(left, above, leftAt, leftDirection, bottom, vertices, texture, count)) return;
    if (!SkipRows(right, above, rightAt, rightDirection, bottom, vertices, texture, count)) return;
    y = clip.top;
  }
  for (; y < clip.bottom; ++y) {
    const int64_t xl = left.x, xr = right.x;
    if (xr > clip.left && xl < clip.right && xr - xl > 0) {
      const int64_t su = ((right.u - left.u) * 65536) / ((xr - xl) * 65536);
      const int64_t sv = ((right.v - left.v) * 65536) / ((xr - xl) * 65536);
      int64_t u = left.u, v = left.v, xBegin = xl;
      if (xl < clip.left) {
        u += su * (clip.left - xl);
        v += sv * (clip.left - xl);
        xBegin = clip.left;
      }
      const int64_t xEnd = xr < clip.right ? xr : clip.right;
      span(int32_t(y), int32_t(xBegin), int32_t(xEnd), u, v, su, sv);
    }
    if (left.rows == 1) {
      if (!NextEdge(left, leftAt, leftDirection, bottom, vertices, texture, count)) return;
    } else {
      left.StepRow();
      --left.rows;
    }
    if (right.rows == 1) {
      if (!NextEdge(right, rightAt, rightDirection, bottom, vertices, texture, count)) return;
    } else {
      right.StepRow();
      --right.rows;
    }
  }
}

}  // namespace scan_detail
