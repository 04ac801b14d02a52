/*
 * Turns a chain of cubic segments into a strip of textured triangles. RenderCurveStrokes picks an
 * operation and sets its colour for each stroke, then RasterizeBezierStroke maps the control
 * points, offsets them to both sides by the half widths and samples the two offset curves. The
 * samples go in pairs into the outline and outlineTexture buffers of the rasterizer, which must
 * stay parallel, since every three neighbouring entries are then filled as one triangle. The
 * buffers are refilled for each stroke, so one rasterizer serves a whole list.
 */
#include "paint/toolkit/bezier_stroke.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "paint/toolkit/line2d.h"
#include "paint/toolkit/scan_conversion.h"

namespace {

PointD Sub(PointD a, PointD b) { return PointD{a.x - b.x, a.y - b.y}; }
PointD Add(PointD a, PointD b) { return PointD{a.x + b.x, a.y + b.y}; }
PointD Mul(PointD a, double s) { return PointD{a.x * s, a.y * s}; }
double Cross(PointD a, PointD b) { return a.x * b.y - a.y * b.x; }
double Length(PointD a) { return std::sqrt(a.x * a.x + a.y * a.y); }

// Below 1e-10 the length is too small to divide by, so a handle lying on its joint yields the x
// direction instead of NaN.
PointD UnitOrX(PointD a) {
  const double l = Length(a);
  return l >= 1e-10 ? PointD{a.x / l, a.y / l} : PointD{1.0, 0.0};
}

// Side A normal (T.y, -T.x), side B (-T.y, T.x); (1, 0) for both when T is tiny.
PointD NormalA(PointD tangent) {
  const double l = Length(tangent);
  return l >= 1e-10 ? PointD{tangent.y / l, -tangent.x / l} : PointD{1.0, 0.0};
}
PointD NormalB(PointD tangent) {
  const double l = Length(tangent);
  return l >= 1e-10 ? PointD{-tangent.y / l, tangent.x / l} : PointD{1.0, 0.0};
}

// Bernstein form: s = 0 returns q[0] exactly, and s = 0.5 weighs the four points 1/8, 3/8, 3/8,
// 1/8.
PointD Cubic(const PointD q[4], double s) {
  const double r = 1.0 - s;
  const double b0 = r * r * r, b1 = 3.0 * s * r * r, b2 = 3.0 * s * s * r, b3 = s * s * s;
  return PointD{b0 * q[0].x + b1 * q[1].x + b2 * q[2].x + b3 * q[3].x,
                b0 * q[0].y + b1 * q[1].y + b2 * q[2].y + b3 * q[3].y};
}

// Truncation towards zero; NaN and far-off values become a vertex the scan
// converter refuses, instead of an undefined conversion.
int32_t TruncateCoordinate(double v) {
  // The comparison is negated so that NaN, for which it is false, also takes the refusing branch.
  if (!(std::fabs(v) <= double(scan_detail::kMaxVertexCoordinate))) return INT32_MIN;
  return int32_t(v);
}
Point TruncatePoint(PointD p) { return Point{TruncateCoordinate(p.x), TruncateCoordinate(p.y)}; }

int64_t SegmentCount(const CurveStroke& stroke) {
  // The empty test keeps size() - 1 from wrapping around. Integer division drops an incomplete
  // tail: 4 to 6 points give one segment, 7 give two, 1 to 3 give none.
  return stroke.points.empty() ? 0 : int64_t(stroke.points.size() - 1) / 3;
}

}  // namespace

void ClampStrokeHalfWidths(const CurveStroke& stroke, float factor, bool noClamp, const WorkToImageTransform& t,
                           std::vector<double>& sideA, std::vector<double>& sideB) {
  const int64_t k = SegmentCount(stroke);
  // The mean of both scales stands in for the stroke's direction: scales of 2 and a width of 10
  // give 20, so a factor of 0.5 starts each joint at 10.
  const float full = float((t.scaleX + t.scaleY) * 0.5) * float(stroke.width);
  sideA.assign(size_t(k + 1), double(factor * full));
  sideB.assign(size_t(k + 1), double(factor * full));
  if (noClamp || k <= 0) return;

  // Joint i + 1 ends segment i and starts the next one, so both may lower the same entry and the
  // smaller limit wins.
  for (int64_t i = 0; i < k; ++i) {
    const PointD p0 = t.Map(stroke.points[size_t(3 * i)]);
    const PointD p1 = t.Map(stroke.points[size_t(3 * i + 1)]);
    const PointD p2 = t.Map(stroke.points[size_t(3 * i + 2)]);
    const PointD p3 = t.Map(stroke.points[size_t(3 * i + 3)]);
    const Line2D n0(p0, NormalB(Sub(p1, p0)), true);
    const Line2D n3(p3, NormalB(Sub(p3, p2)), true);
    // The signs tell on which side of the chord each handle lies. A handle exactly on the chord
    // gives 0 and counts with the negative side.
    const bool c1 = Cross(Sub(p0, p3), Sub(p1, p3)) > 0.0;
    const bool c2 = Cross(Sub(p0, p3), Sub(p2, p3)) > 0.0;
    auto lower = [](double& entry, double limit) { entry = std::min(entry, limit); };
    if (c1 != c2) {
      // S-shaped: the farther handle from the chord limits all four joints.
      const Line2D chord(p0, p3);
      const double d = std::max(chord.Distance(p1), chord.Distance(p2));
      // With full = 20 and d = 6 the ratio is 0.6 and the candidate 8, which lowers a half width
      // of 10. A flat curve stops at ratio 0.25, candidate 15, and leaves that 10 alone; d of 10
      // or more narrows the joints to 0. A zero width skips the division.
      const double ratio = full > 0.0f ? std::clamp(d / (0.5 * full), 0.25, 1.0) : 1.0;
      const double candidate = full * (1.0 - ratio);
      lower(sideA[size_t(i)], candidate);
      lower(sideA[size_t(i + 1)], candidate);
      lower(sideB[size_t(i)], candidate);
      lower(sideB[size_t(i + 1)], candidate);
    } else {
      // C-shaped: the inner side may not pass where the end normals meet.
      int status = -1;
      PointD x;
      n0.Intersect(n3, &status, &x);
      // Without a reported meeting point there is nothing to measure against, so the segment
      // leaves its joints as they are.
      if (status != 0) continue;
      // Example: p0 = (0, 0), p3 = (10, 0) and both handles at y = 5 give a cross product of -50,
      // so c1 is false; the curve bulges to positive y and side A, towards negative y, is the
      // inner one.
      std::vector<double>& inner = c1 ? sideB : sideA;
      lower(inner[size_t(i)], 0.25 * Length(Sub(p0, x)));
      lower(inner[size_t(i + 1)], 0.25 * Length(Sub(p3, x)));
    }
  }
}

template <typename T>
int RasterizeBezierStroke(StrokeRasterizer& r, const CurveStroke& stroke, TextureOperation<T>& op, bool noClamp,
                          const WorkToImageTransform& t) {
  if (stroke.points.empty() || !op.texture) return -1;
  // About one sample per two working pixels of width; bounded so that a wild
  // width cannot ask for an absurd strip.
  const double halfWidth = std::ceil(0.5 * stroke.width);
  // A width of 9 gives 5 samples per segment. NaN fails the first comparison and gets the minimum
  // of 2.
  const int n = halfWidth > 2.0 ? (halfWidth < 65536.0 ? int(halfWidth) : 65536) : 2;
  const int64_t k = SegmentCount(stroke);
  if (k == 0) return 0;
  const int32_t w1 = op.texture->Width() - 1;
  const int32_t h1 = op.texture->Height() - 1;

  // Each segment adds n pairs and the end of the stroke one more: k = 2 and n = 5 make 22 vertices
  // and 20 triangles.
  const size_t vertexCount = 2 * size_t(n) * size_t(k) + 2;
  r.outline.resize(vertexCount);
  r.outlineTexture.resize(vertexCount);
  // The cursors are taken after both resizes, which may move the storage.
  r.outlineCursor = r.outline.data();
  r.outlineTextureCursor = r.outlineTexture.data();

  std::vector<double> sideA, sideB;
  ClampStrokeHalfWidths(stroke, 0.5f, noClamp, t, sideA, sideB);

  auto append = [&r](PointD p, int32_t column, int32_t row) {
    *r.outlineCursor++ = TruncatePoint(p);
    *r.outlineTextureCursor++ = Point{column, row};
  };

  PointD lastA, lastB;
  for (int64_t i = 0; i < k; ++i) {
    PointD p[4];
    for (int j = 0; j < 4; ++j) p[j] = t.Map(stroke.points[size_t(3 * i + j)]);
    // A lone segment is drawn straight: its handles are replaced by the points at one and two
    // thirds of the chord.
    if (k == 1) {
      const PointD chord = Sub(p[3], p[0]);
      p[1] = Add(p[0], Mul(chord, 1.0 / 3.0));
      p[2] = Add(p[0], Mul(chord, 0.6666666666666666));
    }
    const PointD t0 = Sub(p[1], p[0]), t3 = Sub(p[3], p[2]);
    PointD a[4], b[4];
    a[0] = Add(p[0], Mul(NormalA(t0), sideA[size_t(i)]));
    a[3] = Add(p[3], Mul(NormalA(t3), sideA[size_t(i + 1)]));
    b[0] = Add(p[0], Mul(NormalB(t0), sideB[size_t(i)]));
    b[3] = Add(p[3], Mul(NormalB(t3), sideB[size_t(i + 1)]));
    // Both turns, at p1 and at p2, must be nearly zero for the segment to count as straight.
    const bool straight = std::fabs(Cross(Sub(p[1], p[0]), Sub(p[2], p[1]))) < 1e-5 &&
                          std::fabs(Cross(Sub(p[2], p[3]), Sub(p[2], p[1]))) < 1e-5;
    if (straight) {
      a[1] = Add(a[0], Mul(Sub(a[3], a[0]), 1.0 / 3.0));
      a[2] = Add(a[0], Mul(Sub(a[3], a[0]), 0.6666666666666666));
      b[1] = Add(b[0], Mul(Sub(b[3], b[0]), 1.0 / 3.0));
      b[2] = Add(b[0], Mul(Sub(b[3], b[0]), 0.6666666666666666));
    } else {
      // The offset curve keeps the end directions of the centre curve, with handles a third as
      // long as the distance between its own ends. u3 points backwards from p3, matching the
      // handle that leads into it.
      const double la = Length(Sub(a[3], a[0])) / 3.0, lb = Length(Sub(b[3], b[0])) / 3.0;
      const PointD u0 = UnitOrX(t0), u3 = UnitOrX(Sub(p[2], p[3]));
      a[1] = Add(a[0], Mul(u0, la));
      a[2] = Add(a[3], Mul(u3, la));
      b[1] = Add(b[0], Mul(u0, lb));
      b[2] = Add(b[3], Mul(u3, lb));
    }
    // s stops short of 1, because the next segment supplies the joint at its own j = 0; the last
    // joint is appended after the loop.
    for (int j = 0; j < n; ++j) {
      const double s = double(j) / n;
      // Columns spread evenly over segments, not over arc length: with k = 2 and w1 = 99, the
      // second segment starts at column 49.
      const int32_t column = int32_t((double(i) + s) * w1 / double(k));
      append(Cubic(b, s), column, h1);
      append(Cubic(a, s), column, 0);
    }
    lastA = a[3];
    lastB = b[3];
  }
  append(lastB, w1, h1);
  append(lastA, w1, 0);

  // Neighbouring triangles share two vertices, so their winding alternates and the even and odd
  // fills must take turns.
  for (size_t m = 0; m + 2 < vertexCount; ++m) {
    const StrokePolygon triangle{3, &r.outline[m]};
    if (m % 2 == 0)
      FillStripTriangleEven(r, op, triangle, &r.outlineTexture[m]);
    else
      FillStripTriangleOdd(r, op, triangle, &r.outlineTexture[m]);
  }
  return 0;
}

template <typename T>
void RenderCurveStrokes(const std::vector<CurveStroke>& strokes, Image<T>& tile, const RasterOperationList& ops,
                        const WorkToImageTransform& t, AbortTester& abort) {
  if (ops.empty()) return;
  const std::vector<ColorOperation<T>*> colorOps = ColorOperationsOf<T>(ops);
  StrokeRasterizer r(tile.GetRect());
  for (size_t m = 0; m < strokes.size(); ++m) {
    abort.ThrowIfAborted();
    // With three operations, stroke 4 uses operation 1. The colour has to be set before the fill,
    // since strokes share operations.
    ColorOperation<T>& op = *colorOps[m % colorOps.size()];
    op.SetColor(StrokeColorFor<T>(strokes[m].color));
    // noClamp is true here, so every joint keeps half the mapped width, however tight the bend.
    RasterizeBezierStroke<T>(r, strokes[m], op, true, t);
  }
}

// The comparison must stay strict: std::sort requires that equal counts give false both ways.
bool CurveStrokeHasMorePoints(const CurveStroke& a, const CurveStroke& b) { return a.points.size() > b.points.size(); }

void SortCurveStrokes(std::vector<CurveStroke>& strokes) {
  std::sort(strokes.begin(), strokes.end(), CurveStrokeHasMorePoints);
}

template int RasterizeBezierStroke<unsigned char>(StrokeRasterizer&, const CurveStroke&,
                                                  TextureOperation<unsigned char>&, bool,
                                                  const WorkToImageTransform&);
template int RasterizeBezierStroke<unsigned short>(StrokeRasterizer&, const CurveStroke&,
                                                   TextureOperation<unsigned short>&, bool,
                                                   const WorkToImageTransform&);
template void RenderCurveStrokes<unsigned char>(const std::vector<CurveStroke>&, Image<unsigned char>&,
                                                const RasterOperationList&, const WorkToImageTransform&,
                                                AbortTester&);
template void RenderCurveStrokes<unsigned short>(const std::vector<CurveStroke>&, Image<unsigned short>&,
                                                 const RasterOperationList&, const WorkToImageTransform&,
                                                 AbortTester&);
