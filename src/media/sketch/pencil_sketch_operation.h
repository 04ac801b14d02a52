// The pencil's pixel operation: a grey brush texture lays the stroke colour
// over the grey layer, its value scaling the colour and its alpha both the
// colour and the coverage (premultiplied over). The renderer builds sets of
// them, each with its own pressure, and cycles through a set stroke by stroke.
//
// An operation holds per-call state (the sampled texel) and belongs to one
// renderer call on one thread.
#pragma once

#include <memory>
#include <vector>

#include "image/image.h"
#include "paint/toolkit/raster_operations.h"

// Grey value and alpha, premultiplied, alpha last: the pencil textures.
PixelFormat PencilTextureFormat();

template <typename T>
class PencilSketchOperation : public ColorOperation<T> {
 public:
  explicit PencilSketchOperation(Image<T>& target);
  void DrawPixel(const Point& texturePosition, const Point& pixel) override;

  Image<T>* target;  // not owned
};

// Replaces out with count operations on target, each with a texture of
// ceil(size) texels a side drawn from brushes[i mod their count] at
// pressure x U(0.7, 1) (one generator seeded with seed). Throws
// RenderException for an empty brush list, std::bad_alloc when a texture
// does not fit; operations built before stay in out.
template <typename T>
void BuildPencilSketchOperations(Image<T>& target, RasterOperationList& out, int count, float size,
                                 double pressure, int seed, const BrushImageList& brushes);

// The textures one BuildPencilSketchOperations call draws, in its order: a
// render draws them once and each tile lays operations over them.
using PencilTextures = std::vector<std::shared_ptr<Image<unsigned short>>>;
template <typename T>
PencilTextures BuildPencilSketchTextures(int count, float size, double pressure, int seed,
                                         const BrushImageList& brushes);

// Replaces out with one operation on target per texture; the operations
// only read the textures, which they share.
template <typename T>
void PencilSketchOperationsOver(Image<T>& target, const PencilTextures& textures, RasterOperationList& out);

extern template class PencilSketchOperation<unsigned char>;
extern template class PencilSketchOperation<unsigned short>;
