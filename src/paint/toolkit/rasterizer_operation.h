// IRasterizerOperation: what a stroke does to one pixel it covers. The scan
// converters know only geometry and call DrawSpan once per covered run of a
// row; unless an operation draws runs itself, that is DrawPixel per pixel.
#pragma once

#include <cstdint>

#include "image/rect.h"

class IRasterizerOperation {
 public:
  // texturePosition: 16.16 fixed-point column and row in the operation's
  // texture; pixel: whole pixels of the painted image (not zero-based). The
  // caller passes only pixels inside the operation's target images.
  virtual void DrawPixel(const Point& texturePosition, const Point& pixel) = 0;
  // Pixels xBegin..xEnd-1 of row y, the first at 16.16 texture position
  // (u, v), each next one (su, sv) further; positions are truncated to 32
  // bits as DrawPixel receives them. An override must paint the same bytes
  // as this loop: it only saves the call per pixel.
  virtual void DrawSpan(int32_t y, int32_t xBegin, int32_t xEnd, int64_t u, int64_t v, int64_t su, int64_t sv) {
    for (Point pixel{xBegin, y}; pixel.x < xEnd; ++pixel.x) {
      DrawPixel(Point{int32_t(u), int32_t(v)}, pixel);
      u += su;
      v += sv;
    }
  }
  // Called after a polygon's last span. An operation may hold spans back
  // until then; what it paints must not depend on that.
  virtual void FinishPolygon() {}
  virtual ~IRasterizerOperation() = default;
};
