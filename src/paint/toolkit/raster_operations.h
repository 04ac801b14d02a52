// Raster operations: what a covered pixel of a stroke becomes. The scan
// converters hand every covered pixel, with its 16.16 texture position, to an
// IRasterizerOperation; the Paint operation here composites a brush texture
// sample into a colour tile and its relief layer.
//
// Shared conventions:
// - 16-bit samples run 0..32768. Brush textures are 16-bit in both pipelines.
// - The Paint texture is h x h, three channels: paint amount P, height H,
//   coverage A (grey, two colour channels, alpha last, premultiplied), with
//   P <= A, H <= A and a zero outer ring, so sampling fades out at the edge.
// - The relief layer is 16-bit, value then alpha (or value alone), over the
//   colour tile's pixels or a part of them.
// - Operations are built per tile and pass, hold the current stroke colour and
//   belong to one thread. The caller passes only pixels inside the colour
//   tile; the relief takes those it covers.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "image/image.h"
#include "image/random_generator.h"
#include "paint/toolkit/rasterizer_operation.h"

using RasterOperationList = std::vector<std::shared_ptr<IRasterizerOperation>>;
using BrushImageList = std::vector<std::shared_ptr<Image<unsigned char>>>;

// The format of every Paint texture.
PixelFormat PaintTextureFormat();

// An operation that samples a 16-bit brush texture. T: the painted image's type.
template <typename T>
class TextureOperation : public IRasterizerOperation {
 public:
  std::shared_ptr<Image<unsigned short>> texture;
  Pixel<unsigned short> sample{PixelFormat(kColorModelNone, 0, false, 1, 1)};
};

template <typename T>
class ColorOperation : public TextureOperation<T> {
 public:
  // Called once per stroke: keeps the colour with alpha, premultiplied.
  virtual void SetColor(const Pixel<T>& source);
  // Only operations with colour variation of their own override this.
  virtual void SetColorWithVariation(float strength, RandomGenerator& random) {
    (void)strength;
    (void)random;
  }

  Pixel<T> color{PixelFormat(kColorModelNone, 0, false, 1, 1)};
  Pixel<T> scaledColor{PixelFormat(kColorModelNone, 0, false, 1, 1)};
};

// Premultiplied "over" of colour x paint amount, and height over the relief.
template <typename T>
class PaintOperation : public ColorOperation<T> {
 public:
  PaintOperation(Image<T>& colorTile, Image<unsigned short>& reliefLayer);
  void DrawPixel(const Point& texturePosition, const Point& pixel) override;

  Image<T>* colorTile;                 // not owned
  Image<unsigned short>* reliefLayer;  // not owned
};

// Fills the texture (already allocated) from an 8-bit grey-with-alpha brush
// scaled onto its inner rectangle. No progress, no abort polling.
template <typename T>
void RenderPaintBrushTexture(const Image<unsigned char>& brush, Image<unsigned short>& texture, uint16_t base,
                             uint16_t pressure, double thickness, double streak);

// The texture RenderPaintBrushTexture draws from brush at side x side texels,
// shared: every tile of a render asks for the same textures, and while any
// of them holds one, the others get it instead of a copy of their own.
// Textures are only read once drawn. Thread-safe.
std::shared_ptr<Image<unsigned short>> SharedPaintBrushTexture(const std::shared_ptr<Image<unsigned char>>& brush,
                                                               int side, uint16_t base, uint16_t pressure,
                                                               double thickness, double streak);

// The size a pass's brush textures are drawn at for a brush of size pixels in
// image: size, but no more than three times the image's shorter side. Brushes
// follow the image's mean side, so a thin image's would need textures growing
// with the square of its longer side. Dabs and strokes map the whole texture
// onto their footprint, so a smaller texture only samples coarser; ordinary
// images never meet the bound. Without image, size.
float TextureSizeWithinImage(float size, const Rect& image);

// Replaces out with count Paint variants of one pass: brushes cycle, pressure
// rises to 1 for the last variant, each draws its own streak strength.
// brushes must not be empty (RenderException); std::bad_alloc when a texture
// cannot be allocated.
template <typename T>
void BuildPaintOperations(Image<T>& colorTile, Image<unsigned short>& reliefLayer, RasterOperationList& out,
                          int count, float size, double thickness, double relief, int seed, float streakJitter,
                          const BrushImageList& brushes);

// The colour operations of a list, checked once per call instead of per
// stroke: a null entry or one that is not a ColorOperation<T> throws
// RenderException.
template <typename T>
std::vector<ColorOperation<T>*> ColorOperationsOf(const RasterOperationList& ops);

// An 8-bit colour as a 16-bit operation wants it: (c x 32768 + 128) / 255.
Pixel<unsigned short> ColorTo16Bit(const Pixel<unsigned char>& color);
// The stroke colour for a tile of type T (8-bit colours pass unchanged).
template <typename T>
Pixel<T> StrokeColorFor(const Pixel<unsigned char>& color);
template <>
Pixel<unsigned char> StrokeColorFor<unsigned char>(const Pixel<unsigned char>& color);
template <>
Pixel<unsigned short> StrokeColorFor<unsigned short>(const Pixel<unsigned char>& color);

extern template class ColorOperation<unsigned char>;
extern template class ColorOperation<unsigned short>;
extern template class PaintOperation<unsigned char>;
extern template class PaintOperation<unsigned short>;
