// IRasterizerOperation: what a stroke does to one pixel it covers. The scan
// converters know only geometry and call DrawPixel once per covered pixel.
#pragma once

#include "image/rect.h"

class IRasterizerOperation {
 public:
  // texturePosition: 16.16 fixed-point column and row in the operation's
  // texture; pixel: whole pixels of the painted image (not zero-based). The
  // caller passes only pixels inside the operation's target images.
  virtual void DrawPixel(const Point& texturePosition, const Point& pixel) = 0;
  virtual ~IRasterizerOperation() = default;
};
