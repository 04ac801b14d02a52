// BatchImageEntry: what the batch strip keeps per image through the filter
// window, so a later thumbnail pass reuses the reduced source instead of
// loading the picture again. Only the strip fills and reads the fields; the
// window stores, resets and hands out entries without interpreting them.
#pragma once

#include <memory>

#include "image/image.h"
#include "image/pixel_format.h"
#include "image/rect.h"

struct BatchImageEntry {
  // Scale of the cached source relative to the loaded picture (at most 1).
  double scale = 0.0;
  // The picture reduced to thumbnail size; empty until the first pass.
  std::shared_ptr<Image<unsigned char>> scaledSource;
  // Nothing loaded yet: no colour model and no channels.
  PixelFormat format{kColorModelNone, 0, false, 1, 1};
  // The loaded picture's bounds, the rectangle the effect covers and the
  // mask's bounds; the stand-alone program sets all three alike.
  Rect imageBounds;
  Rect filterRect;
  Rect maskBounds;
};
