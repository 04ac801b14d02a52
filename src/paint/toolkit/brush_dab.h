// BrushDab: one straight fill stroke or dot, planned in the working area and
// drawn by the brush dab renderer. Plain value; lists live in the pipeline data.
#pragma once

#include "image/image.h"

struct BrushDab {
  float x = 0.0f, y = 0.0f;  // start centre, working-area pixels
  float width = 0.0f;        // full width
  float dx = 0.0f, dy = 0.0f;  // stroke vector: length times direction
  // 8-bit even in 16-bit renders, in the colour source's format.
  Pixel<unsigned char> color{PixelFormat(kColorModelNone, 0, false, 1, 1)};
};
