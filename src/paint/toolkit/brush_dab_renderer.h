// Brush dab rendering: every BrushDab becomes an oriented rectangle textured
// with a Paint brush and composited into the colour tile and its relief layer.
// The Paint pixel work is built into the dab's span loop (dabs are the most
// numerous primitive of a render); coverage equals the strip converter's.
#pragma once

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

 private:
  Image<T>& tile_;
  Image<unsigned short>& relief_;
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
