// Brush dab rendering: every BrushDab becomes an oriented rectangle textured
// with a Paint brush and composited into the colour tile and its relief layer.
// The Paint pixel work is built into the dab's span loop (dabs are the most
// numerous primitive of a render); coverage equals the strip converter's.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "image/image.h"
#include "image/progress.h"
#include "image/render_exception.h"
#include "paint/toolkit/brush_dab.h"
#include "paint/toolkit/raster_operations.h"
#include "paint/toolkit/stroke_rasterizer.h"
#include "paint/toolkit/work_to_image_transform.h"

// The scan converter of one call with the Paint composite inline. Clips to
// the part of the colour tile that the relief layer also covers.
template <typename T>
class BrushDabRasterizer {
 public:
  BrushDabRasterizer(Image<T>& colorTile, Image<unsigned short>& reliefLayer);

  // Windings as FillStripTriangleEven / FillStripTriangleOdd.
  void FillTriangleEven(const ColorOperation<T>& op, const StrokePolygon& polygon, Point* texturePoints);
  void FillTriangleOdd(const ColorOperation<T>& op, const StrokePolygon& polygon, Point* texturePoints);
  // Pixels xBegin..xEnd-1 of row y, from 16.16 position (u, v) by (su, sv).
  void DrawSpan(const ColorOperation<T>& op, int32_t y, int32_t xBegin, int32_t xEnd, int64_t u, int64_t v,
                int64_t su, int64_t sv);

  Rect clip;
  std::vector<Point> corners;
  std::vector<Point> cornerTexture;

  // For each texel row of a texture, the columns outside which every 2 x 2
  // block of texels has no coverage, so a sample there is 0 and can be
  // skipped unread. Only valid while the texture stays as it was.
  struct CoverageRows {
    const Image<unsigned short>* texture = nullptr;
    std::vector<std::pair<int32_t, int32_t>> columns;  // first, last block column; first > last when none
  };
  static void FindCoverageRows(const Image<unsigned short>& texture, CoverageRows& out);
  // The rows the spans skip by until the next call; null for none. Kept only
  // for op's own texture.
  void UseCoverageRows(const CoverageRows* rows) { coverageRows_ = rows; }

 private:
  // A covered pixel of the polygon being drawn, its samples taken and its
  // paint still to lay: the layers are far larger than the caches, so their
  // lines are fetched while the rest of the polygon is sampled.
  struct PendingPixel {
    T* tile;
    unsigned short* relief;
    int64_t paint, height, coverage;
  };
  void GatherSpan(const ColorOperation<T>& op, int32_t y, int32_t xBegin, int32_t xEnd, int64_t u, int64_t v,
                  int64_t su, int64_t sv);
  // Lays the pending pixels in the order they were sampled.
  void PaintPending(const ColorOperation<T>& op);

  Image<T>& tile_;
  Image<unsigned short>& relief_;
  std::vector<PendingPixel> pending_;  // its first pendingCount_ in use
  size_t pendingCount_ = 0;
  const CoverageRows* coverageRows_ = nullptr;
};

// Draws every dab whose mapped start centre lies in bounds, dab n with
// ops[2 (n mod pairs) + elongated], elongated meaning a vector of at least
// 0.75 widths. Progress n / total and an abort check every 50 drawn dabs.
// ops: at least two ColorOperation<T>s with textures of at least 2 x 2 texels
// (RenderException otherwise).
template <typename T>
void RenderBrushDabs(const std::vector<BrushDab>& dabs, Image<T>& colorTile, Image<unsigned short>& reliefLayer,
                     const Rect& bounds, const RasterOperationList& ops, const WorkToImageTransformF& t,
                     AbortTester* abort, ProgressUpdateSink* progress);

// Square cells over an area, some of them marked: the pixels a caller will
// read. Points and rectangles outside the area mark nothing.
class DabCells {
 public:
  DabCells(const Rect& area, int side);
  void Mark(const Point& p);
  void Mark(const Rect& r);
  // The marked cells that meet r, as disjoint rectangles within the area:
  // one when all of them are marked, else a run of cells at a time.
  template <typename F>
  void ForEachMarked(const Rect& r, F&& f) const {
    const Rect meet = r.Intersected(area_);
    if (meet.IsEmpty()) return;
    const int c0 = (meet.left - area_.left) / side_, c1 = (meet.right - 1 - area_.left) / side_;
    const int r0 = (meet.top - area_.top) / side_, r1 = (meet.bottom - 1 - area_.top) / side_;
    bool all = true;
    for (int row = r0; row <= r1 && all; ++row)
      for (int column = c0; column <= c1 && all; ++column) all = IsMarked(column, row);
    if (all) {
      f(Cell(c0, r0).United(Cell(c1, r1)));
      return;
    }
    for (int row = r0; row <= r1; ++row)
      for (int column = c0; column <= c1;) {
        if (!IsMarked(column, row)) {
          ++column;
          continue;
        }
        const int first = column;
        while (column <= c1 && IsMarked(column, row)) ++column;
        f(Cell(first, row).United(Cell(column - 1, row)));
      }
  }

 private:
  Rect Cell(int column, int row) const;
  bool IsMarked(int column, int row) const { return marked_[size_t(row) * size_t(columns_) + size_t(column)] != 0; }

  Rect area_;
  int side_;
  int columns_;
  int rows_;
  std::vector<unsigned char> marked_;
};

// RenderBrushDabs drawing only within the marked cells: a pixel's value
// depends on the dabs over it alone, so the marked cells come out as
// RenderBrushDabs leaves them, and the rest as it was.
template <typename T>
void RenderBrushDabsInCells(const std::vector<BrushDab>& dabs, Image<T>& colorTile, Image<unsigned short>& reliefLayer,
                            const Rect& bounds, const RasterOperationList& ops, const WorkToImageTransformF& t,
                            AbortTester* abort, ProgressUpdateSink* progress, const DabCells& cells);

// The box a dab's pixels lie in, as RenderBrushDabs draws it; empty when no
// corner is finite and near enough to draw.
Rect BrushDabBox(const BrushDab& dab, const WorkToImageTransformF& t);

// RenderBrushDabs over the listed dabs alone, in the list's order, each
// with the operation its index in dabs gives it: on a small target, the
// dabs that can reach it draw what the whole list would.
template <typename T>
void RenderListedBrushDabs(const std::vector<BrushDab>& dabs, const std::vector<uint32_t>& listed, Image<T>& colorTile,
                           Image<unsigned short>& reliefLayer, const Rect& bounds, const RasterOperationList& ops,
                           const WorkToImageTransformF& t);
