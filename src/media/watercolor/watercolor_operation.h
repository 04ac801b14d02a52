// The watercolour's raster operation: for every pixel a stroke covers it
// samples its own weighted copy of a watercolour brush, spreads the stroke
// colour away from its grey and thins the paint where the paper is high, and
// lays the result over the target pixel (premultiplied "over").
// BuildWatercolorOperations makes the twenty variants of one pass.
//
// Conventions: the texture is 16-bit value and alpha (premultiplied, Q15) in
// both depths. The stroke colour is kept straight with an alpha; the target
// is premultiplied and may hold its alpha first or last. Operations belong
// to one call on one thread; the caller passes only pixels inside both the
// target and the paper tile.
#pragma once

#include "image/image.h"
#include "paint/toolkit/raster_operations.h"

template <typename T>
class WatercolorOperation : public ColorOperation<T> {
 public:
  WatercolorOperation(Image<T>& target, const SingleChannelImage<T>& paper);

  void DrawPixel(const Point& texturePosition, const Point& pixel) override;
  // Keeps the colour straight (a premultiplied colour is divided by its
  // alpha), with alpha full when the colour has none.
  void SetColor(const Pixel<T>& source) override;

  Pixel<T> strokeColor{PixelFormat(kColorModelNone, 0, false, 1, 1)};
  Image<T>* target;                    // not owned
  const SingleChannelImage<T>* paper;  // not owned
  double paperAmount = 0.0;            // 0..1
  // 1 / the texture's mean grain, so the grain shades a wash about its
  // colour (darker rims, lighter pools) instead of darkening all of it.
  double grainScale = 1.0;
};

// Replaces out with count operations on target over paper. Variant i uses
// images[i mod images.size()], a paper amount of paperAmount x U(0.25, 1), an
// alpha scale of pressure x U(0.75, 1) and a grain of U(0, 0.5), drawn in
// that order from one generator seeded with seed; each takes the grain
// scale of its texture. Textures are ceil(size)
// square (1..32767). images must hold at least one image (RenderException).
template <typename T>
void BuildWatercolorOperations(Image<T>& target, const SingleChannelImage<T>& paper, RasterOperationList& out,
                               int count, float size, double pressure, double paperAmount, int seed,
                               const BrushImageList& images);

extern template class WatercolorOperation<unsigned char>;
extern template class WatercolorOperation<unsigned short>;
