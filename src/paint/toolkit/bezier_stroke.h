// Bezier stroke ribbons: a chain of cubic segments with a width and a colour
// becomes a textured triangle strip. The centre curve is offset to both sides
// by per-joint half widths; texture columns run along the stroke (column 0 at
// its start), rows across it (row 0 on its left-hand side, side A).
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "image/image.h"
#include "image/render_exception.h"
#include "paint/toolkit/raster_operations.h"
#include "paint/toolkit/stroke_rasterizer.h"
#include "paint/toolkit/work_to_image_transform.h"

struct CurveStroke {
  double width = 0.0;  // full width, working-area pixels
  // 3k + 1 control points for k segments; points past the last whole segment
  // are ignored.
  std::vector<PointD> points;
  // 8-bit, in the format of the image it was taken from.
  Pixel<unsigned char> color{PixelFormat(kColorModelNone, 0, false, 1, 1)};
};

// The box of a stroke's control points mapped into the image; the curve and
// its handles lie inside it. Without points it is inverted (infinite sides).
inline RectD MappedControlBox(const CurveStroke& stroke, const WorkToImageTransform& t) {
  RectD box{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (const PointD& p : stroke.points) {
    const PointD m = t.Map(p);
    box.left = std::min(box.left, m.x);
    box.right = std::max(box.right, m.x);
    box.top = std::min(box.top, m.y);
    box.bottom = std::max(box.bottom, m.y);
  }
  return box;
}

// Draws one stroke; op already carries the stroke's colour and its texture
// gives the texture size. Returns -1 for a stroke without control points or an
// operation without texture (nothing drawn), else 0. Vertices that are NaN or
// far off the tile drop the triangles that use them.
template <typename T>
int RasterizeBezierStroke(StrokeRasterizer& r, const CurveStroke& stroke, TextureOperation<T>& op, bool noClamp,
                          const WorkToImageTransform& t);

// One half width per joint and side, factor x the mapped full width; unless
// noClamp, lowered where a tight bend would fold the inner edge over.
void ClampStrokeHalfWidths(const CurveStroke& stroke, float factor, bool noClamp, const WorkToImageTransform& t,
                           std::vector<double>& sideA, std::vector<double>& sideB);

// Draws the list in order, stroke m with ops[m mod ops.size()]; checks abort
// before every stroke. The operations must be ColorOperation<T>s with a
// texture (RenderException otherwise); an empty list of operations draws nothing.
template <typename T>
void RenderCurveStrokes(const std::vector<CurveStroke>& strokes, Image<T>& tile, const RasterOperationList& ops,
                        const WorkToImageTransform& t, AbortTester& abort);

// a before b when a has more control points.
bool CurveStrokeHasMorePoints(const CurveStroke& a, const CurveStroke& b);
// Longest first; the order among equal counts is not defined.
void SortCurveStrokes(std::vector<CurveStroke>& strokes);
