// StrokeRasterizer and the triangle-strip fill: the scan conversion of every
// textured stroke. A strip of n vertices is drawn as the n - 2 triangles
// (k, k + 1, k + 2), even k through FillStripTriangleEven and odd k through
// FillStripTriangleOdd; a triangle of the other winding (a fold of a twisted
// ribbon) paints nothing. Exact integers, so results do not depend on tiling.
//
// One rasteriser per renderer call, on the caller's stack, one thread.
#pragma once

#include <cstdint>
#include <vector>

#include "image/rect.h"
#include "paint/toolkit/rasterizer_operation.h"

// count vertices starting at first.
struct StrokePolygon {
  int32_t count = 0;
  Point* first = nullptr;
};

class StrokeRasterizer {
 public:
  // clip: the target image's rectangle. Throws std::bad_alloc, having released
  // whatever it had reserved.
  explicit StrokeRasterizer(const Rect& clip);

  // Working state of one conversion.
  int32_t bottomVertex = 0;
  int32_t vertexCount = 0;
  int32_t currentY = 0;
  Point* vertices = nullptr;       // borrowed
  Point* texturePoints = nullptr;  // whole texels, borrowed

  Rect clip;

  // The ribbon builder's strip, kept from stroke to stroke for its capacity.
  std::vector<Point> outline;
  std::vector<Point> outlineTexture;
  // Reserved for the media's own scan tables; the conversion reads none.
  std::vector<Point> scanTableLeft;
  std::vector<Point> scanTableRight;
  Point* outlineCursor = nullptr;
  Point* outlineTextureCursor = nullptr;
};

// Clockwise on screen (y downwards): (B - A) x (C - A) > 0.
void FillStripTriangleEven(StrokeRasterizer& r, IRasterizerOperation& op, const StrokePolygon& polygon,
                           Point* texturePoints);
// Counter-clockwise on screen.
void FillStripTriangleOdd(StrokeRasterizer& r, IRasterizerOperation& op, const StrokePolygon& polygon,
                          Point* texturePoints);
