// Ink dabs: every Ink stroke is one BrushDab drawn as an oriented quad,
// textured with the alpha of an Ink brush stretched to a square, whose texel
// becomes the coverage of black ink laid "over" the layer pixel.
//
// The layer is premultiplied grey with alpha (or any premultiplied format:
// the ink is black, so every component is darkened alike). 16-bit samples
// run 0..32768; the textures are 16-bit in both depths. Operation sets are
// built per layer and tile and belong to one thread; operations of a set
// that draw one brush share its texture, which they only read.
#pragma once

#include <memory>
#include <vector>

#include "image/image.h"
#include "image/progress.h"
#include "image/render_exception.h"
#include "paint/toolkit/brush_dab.h"
#include "paint/toolkit/raster_operations.h"
#include "paint/toolkit/work_to_image_transform.h"

// The common base of the Ink operations; adds nothing.
template <typename T>
class InkOperation : public TextureOperation<T> {};

// Black ink of the texture's coverage over one layer pixel.
template <typename T>
class InkToneOperation : public InkOperation<T> {
 public:
  explicit InkToneOperation(Image<T>& layer);
  void DrawPixel(const Point& texturePosition, const Point& pixel) override;

  Image<T>* target;  // not owned
  Pixel<T> tone;     // colour 0, alpha rewritten per pixel
  T* destination = nullptr;
};

// The bilinear sample of an 8-bit image at a real position. Without alpha
// the position is clamped into the image; with alpha (stored last) pixels
// beyond the image count as transparent black, the alpha is the weighted
// sum and the colours are alpha-weighted (left as they were when it is 0).
void SampleBilinear(const Image<unsigned char>& image, double x, double y, Pixel<unsigned char>& out);

// The side of an Ink texture: the larger of half the brush's longer side and
// the stroke size, both rounded up.
int InkTextureSide(int brushWidth, int brushHeight, float size);

// Replaces ops with count InkToneOperations on layer, operation i textured
// with brush i mod the slot's size (one texture per brush). Returns the number made (0 for count <
// 1). An empty slot throws RenderException; std::bad_alloc when a texture
// does not fit.
template <typename T>
int BuildInkToneOperations(Image<T>& layer, RasterOperationList& ops, int count, float size,
                           const BrushImageList& brushes);

// The narrowest dab, in pixels of a render at `scale` (document size over
// rendered size): 6 pixels of the full-size picture, so a reduced render
// (a thumbnail, a zoomed-out preview) keeps the density of the ink instead
// of widening every dab until they merge into black. 6 at scale 1 or less.
float InkMinimumDabWidth(double scale);

// Draws every dab whose mapped point lies inside clip (right and bottom
// edges excluded), dab i with ops[i mod ops.size()] so that a dab keeps its
// operation on every tile, at least minimumWidth pixels wide. Progress and
// an abort poll every 50 drawn dabs. ops must hold InkToneOperations
// (RenderException otherwise).
template <typename T>
void RenderInkDabs(const std::vector<BrushDab>& dabs, Image<T>& layer, const Rect& clip,
                   const RasterOperationList& ops, const WorkToImageTransformF& transform, float minimumWidth,
                   AbortTester* abort, ProgressUpdateSink* progress);

extern template class InkToneOperation<unsigned char>;
extern template class InkToneOperation<unsigned short>;
