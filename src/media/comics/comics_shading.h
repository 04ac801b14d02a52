// The comics medium's screen-tone shading: grey pattern images laid over the
// picture in square cells where the blurred luminance is dark, solid ink in
// the darkest tones. Slot 0 of the brush group patterns the darker range,
// slot 1 the wider, lighter one.
//
// Cells are counted from the picture's origin and each cell's pattern image
// is drawn from a generator seeded with the render's seed, so every tile of
// a render shows the same pattern in the same place and tiles join without
// seams. Line images run 0 (ink) .. full (paper), 255 or 32768; luminance is
// 16-bit (0..32768). Nothing outlives a call; tiles call it at once.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "image/image.h"
#include "image/kw_result.h"
#include "image/progress.h"
#include "paint/toolkit/brush_texture.h"
#include "render/pipeline/render_context.h"

// The cell lookup of one brush slot over the picture frame. T is the type of
// the values handed out (255 or 32768 for white).
template <typename T>
class ShadingTextureGrid {
 public:
  ShadingTextureGrid(const Rect& frame, int cellSize);

  // 0, or -1 (nothing added) when the image's rectangle differs from the
  // slot's first image.
  KWResult AddTexture(const Image<unsigned char>& texture);
  // Sizes the cell table over the frame and picks each cell's image, row by
  // row from the top-left cell, with a generator of the seed (no draw when
  // the slot has one image).
  void ChooseCells(int seed);
  // The pattern value at a point of the frame; white without images.
  T ValueAt(Point p) const;

  Rect frame;
  Rect cell;
  Rect textureBounds;
  // The slot's images. Each is stretched to exactly one cell through the
  // index tables below, which is the same as resampling it to the cell and
  // costs no cell-sized copy however large the cells grow.
  std::vector<std::shared_ptr<const Image<unsigned char>>> cellImages;
  int32_t columns = 0;
  int32_t rows = 0;
  std::vector<int32_t> choice;

 private:
  // Texel column (row) of every cell column (row) that the frame can reach.
  std::vector<int32_t> sourceColumn_;
  std::vector<int32_t> sourceRow_;
};

// Darkens the line image with the patterns of the brush group where the
// luminance (covering the line image) is below 0.65 x amount and inks it
// fully below 0.1 x amount. Only the context's picture frame is read. An
// amount of 0 changes nothing and reports nothing. Slot images of unequal
// sizes throw RenderException before the line image is touched.
template <typename T>
void ApplyShadingTextures(const RenderContext<T>& context, SingleChannelImage<T>& line,
                          const SingleChannelImage<unsigned short>& luminance, double cellSize, int seed,
                          float amount, const BrushTexture& brush, AbortTester* abort,
                          ProgressUpdateSink* progress);
// The same with the two slots' images given directly.
template <typename T>
void ApplyShadingTextures(const RenderContext<T>& context, SingleChannelImage<T>& line,
                          const SingleChannelImage<unsigned short>& luminance, double cellSize, int seed,
                          float amount, const std::vector<BrushImage>& darkSlot,
                          const std::vector<BrushImage>& lightSlot, AbortTester* abort,
                          ProgressUpdateSink* progress);

extern template class ShadingTextureGrid<unsigned char>;
extern template class ShadingTextureGrid<unsigned short>;
