// The colour pencil's raster operation: for every pixel a stroke covers it
// samples its own weighted copy of a pencil brush and lays the stroke colour,
// shaded by the brush's grey and faded by its alpha, over the target pixel
// (premultiplied "over"). BuildPencilOperations makes the twenty variants of
// one pass.
//
// Conventions: the texture is 16-bit value and alpha (premultiplied, Q15) in
// both depths; the stroke colour has the target's format plus alpha and is
// premultiplied (ColorOperation::SetColor). Operations belong to one call on
// one thread; the caller passes only pixels inside the target.
#pragma once

#include "image/image.h"
#include "paint/toolkit/raster_operations.h"

template <typename T>
class PencilOperation : public ColorOperation<T> {
 public:
  explicit PencilOperation(Image<T>& target);
  void DrawPixel(const Point& texturePosition, const Point& pixel) override;

  // The target's format with straightAlpha 0: its components line up with
  // the stroke colour's.
  PixelFormat targetFormat;
  Image<T>* target;  // not owned
};

// Replaces out with count operations on target. Variant k uses
// images[k mod images.size()], an alpha scale of pressure x U(0.75, 1) and a
// grey weight U(0, 0.75 greyScale + 0.25), both drawn in that order from one
// generator seeded with seed. Textures are ceil(size) square (1..32767).
// images must hold at least one image (RenderException otherwise).
template <typename T>
void BuildPencilOperations(Image<T>& target, RasterOperationList& out, int count, float size, double pressure, int seed,
                           float greyScale, const BrushImageList& images);

extern template class PencilOperation<unsigned char>;
extern template class PencilOperation<unsigned short>;
