// The impasto raster operation: thick paint dragged through wet paint. Where
// the brush texture's paint share is thin it mixes the stroke colour with a
// pickup colour, the paint that lay under the stroke's start, and lays the
// mix over the colour target; the brush height goes over the 16-bit height
// target as with the Paint operation.
//
// The texture is a Paint texture (raster_operations.h): channel 0 the
// fresh-paint share times coverage, channel 1 the height, then coverage.
// Colours are premultiplied in the colour target's format; 16-bit samples
// run 0..32768. One operation belongs to one tile task.
#pragma once

#include "image/image.h"
#include "image/random_generator.h"
#include "paint/toolkit/raster_operations.h"

template <typename T>
class ImpastoOperation : public ColorOperation<T> {
 public:
  ImpastoOperation(Image<T>& colorTarget, Image<unsigned short>& heightTarget);

  // SetColor and SetPickupColor come first; the pixel lies in both targets.
  void DrawPixel(const Point& texturePosition, const Point& pixel) override;
  // The paint under the stroke's start, premultiplied (opaque when the
  // format has no alpha); the more transparent it is, the less it mixes in.
  void SetPickupColor(const Pixel<T>& pixel);
  // Makes the pickup a copy of the stroke colour with its saturation and,
  // unless dark, its brightness varied by up to strength.
  void SetColorWithVariation(float strength, RandomGenerator& random) override;

  Image<T>* colorTarget;                // not owned
  Image<unsigned short>* heightTarget;  // not owned
  Pixel<T> pickupColor{PixelFormat(kColorModelNone, 0, false, 1, 1)};
  // 1 - the pickup's alpha as a fraction: 1 paints the stroke colour alone.
  double pickupMix = 0.0;
};

extern template class ImpastoOperation<unsigned char>;
extern template class ImpastoOperation<unsigned short>;
