/*
 * Darkens a line image with tiled grey patterns chosen by luminance. ApplyShadingTextures builds
 * two ShadingTextureGrid lookups over the same picture frame, fills each with its slot's images,
 * lets each pick an image per cell, and only then walks the pixels. Thresholds scaled by the
 * amount decide whether a pixel is multiplied by the light pattern, by both patterns, or set to
 * solid ink. A grid has to get its images before its cells are chosen, because the draw depends on
 * their count.
 */
#include "media/comics/comics_shading.h"

#include <algorithm>
#include <cmath>

#include "image/bit_depth.h"
#include "image/random_generator.h"
#include "image/render_exception.h"
#include "paint/toolkit/pixel_values.h"
#include "params/process_task.h"

namespace {

// How far into a cell the frame can reach along one axis: a frame from
// `low` >= 0 to `high` never wraps past high, a cell of its own size wraps
// fully.
int ReachableCellSpan(int low, int high, int size) {
  // A negative coordinate wraps round to the far end of the cell, so the whole cell is needed.
  // Otherwise a frame from 0 to 100 with cells of 300 needs 100 entries, and a frame up to 1000
  // needs all 300.
  if (low < 0) return size;
  return std::max(1, std::min(size, high));
}

}  // namespace

template <typename T>
ShadingTextureGrid<T>::ShadingTextureGrid(const Rect& pictureFrame, int cellSize)
    : frame(pictureFrame), cell(0, 0, cellSize, cellSize) {}

template <typename T>
KWResult ShadingTextureGrid<T>::AddTexture(const Image<unsigned char>& texture) {
  const Rect& r = texture.GetRect();
  if (cellImages.empty()) {
    // The first image fixes the bounds and index tables for the whole slot; later ones are read
    // through the same tables and so must match.
    textureBounds = r;
    const int cw = cell.Width();
    const int ch = cell.Height();
    sourceColumn_.resize(size_t(ReachableCellSpan(frame.left, frame.right, cw)));
    sourceRow_.resize(size_t(ReachableCellSpan(frame.top, frame.bottom, ch)));
    // With 64 texels across a cell of 256, cell column 255 gives floor(63.75) = 63, so the index
    // stays below the image width.
    for (size_t x = 0; x < sourceColumn_.size(); ++x)
      sourceColumn_[x] = int32_t(std::floor(double(x) * double(r.Width()) / double(cw)));
    for (size_t y = 0; y < sourceRow_.size(); ++y)
      sourceRow_[y] = int32_t(std::floor(double(y) * double(r.Height()) / double(ch)));
  } else if (!(r == textureBounds)) {
    return KWResult(KWResult::kFailed);
  }
  cellImages.push_back(std::make_shared<const Image<unsigned char>>(texture.format, texture.buffer.View(r)));
  return KWResult(KWResult::kDone);
}

template <typename T>
void ShadingTextureGrid<T>::ChooseCells(int seed) {
  // A frame 1000 wide with cells of 300 gets 4 columns, the last one cut off by the frame. An
  // empty frame gives an empty table, which ValueAt reads as white.
  columns = int32_t(std::ceil(double(frame.Width()) / double(cell.Width())));
  rows = int32_t(std::ceil(double(frame.Height()) / double(cell.Height())));
  columns = std::max(columns, 0);
  rows = std::max(rows, 0);
  choice.assign(size_t(int64_t(columns) * rows), 0);
  RandomGenerator random(seed);
  const int n = int(cellImages.size());
  if (n > 1)
    for (int32_t& c : choice) c = random.NextInt(n);
}

template <typename T>
T ShadingTextureGrid<T>::ValueAt(Point p) const {
  constexpr int full = int(kChannelFull<T>);
  if (cellImages.empty() || choice.empty()) return T(full);
  const int cw = cell.Width();
  const int ch = cell.Height();
  // Floor puts x = -1 in column -1, where integer division would give 0. The clamp below keeps the
  // index inside the table for points beyond it.
  const int64_t column = int64_t(std::floor(double(p.x) / double(cw)));
  const int64_t row = int64_t(std::floor(double(p.y) / double(ch)));
  const int64_t index = std::clamp<int64_t>(column + row * columns, 0, int64_t(choice.size()) - 1);
  const Image<unsigned char>& image = *cellImages[size_t(choice[size_t(index)])];
  const int lx = PositiveModulo(p.x - cell.left, cw) + cell.left;
  const int ly = PositiveModulo(p.y - cell.top, ch) + cell.top;
  int v = 255;
  // The tables stop where the frame stops. A point past them, or a texel outside the image, stays
  // white and so darkens nothing.
  if (size_t(lx) < sourceColumn_.size() && size_t(ly) < sourceRow_.size()) {
    const Point s{sourceColumn_[size_t(lx)], sourceRow_[size_t(ly)]};
    if (image.GetRect().Contains(s)) v = image.PixelAddress(s.x, s.y)[image.format.FirstColorIndex()];
  }
  if (sizeof(T) == 1) return T(v);
  // Rounded rescale from 255 to 32768: 255 gives exactly 32768, 128 gives 16448.
  return T((v * 32768 + 128) / 255);
}

// A slot the brush lacks is passed on empty, which makes a white grid and no darkening from that
// range; the solid ink of the darkest tones still applies.
template <typename T>
void ApplyShadingTextures(const RenderContext<T>& context, SingleChannelImage<T>& line,
                          const SingleChannelImage<unsigned short>& luminance, double cellSize, int seed,
                          float amount, const BrushTexture& brush, AbortTester* abort,
                          ProgressUpdateSink* progress) {
  if (amount == 0.0f) return;
  const int slotCount = brush.SlotCount();
  ApplyShadingTextures<T>(context, line, luminance, cellSize, seed, amount,
                          slotCount > 0 ? brush.GetSlot(0) : std::vector<BrushImage>(),
                          slotCount > 1 ? brush.GetSlot(1) : std::vector<BrushImage>(), abort, progress);
}

template <typename T>
void ApplyShadingTextures(const RenderContext<T>& context, SingleChannelImage<T>& line,
                          const SingleChannelImage<unsigned short>& luminance, double cellSize, int seed,
                          float amount, const std::vector<BrushImage>& darkSlot,
                          const std::vector<BrushImage>& lightSlot, AbortTester* abort,
                          ProgressUpdateSink* progress) {
  if (amount == 0.0f) return;
  const Rect area = line.GetRect();
  if (area.IsEmpty()) return;
  if (!(luminance.GetRect().Intersected(area) == area)) throw RenderException("luminance does not cover the line image");
  constexpr double full = double(kChannelFull<T>);
  // The ranges are nested. An amount of 0.8 gives 0.4, 0.52 and 0.08: a luminance of 0.45 takes
  // the light pattern only, 0.3 takes both multiplied together, 0.05 is solid ink.
  const double tA = double(0.5f * amount);
  const double tB = double(0.65f * amount);
  const double tK = double(amount) * 0.1;

  const Rect frame = context.renderRect.IsEmpty() ? area : context.renderRect;
  // Rounded up and at least 1, because the grid divides by it.
  const int size = std::max(1, CeilToInt(cellSize));
  ShadingTextureGrid<T> dark(frame, size);
  ShadingTextureGrid<T> light(frame, size);
  for (const BrushImage& image : darkSlot)
    if (image) ThrowForResult(dark.AddTexture(*image));
  for (const BrushImage& image : lightSlot)
    if (image) ThrowForResult(light.AddTexture(*image));
  dark.ChooseCells(seed);
  light.ChooseCells(seed);

  const int64_t total = int64_t(area.Width()) * area.Height();
  int64_t done = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    if (abort) abort->ThrowIfAborted();
    T* m = line.PixelAddress(area.left, y);
    for (int x = area.left; x < area.right; ++x, m += line.pixelStride) {
      // Line pixels outside the picture take the pattern at the nearest point of the frame; their
      // luminance is still read at their own place.
      const Point p = frame.ClampPoint(Point{x, y});
      const double g = double(luminance.At(x, y)) * (1.0 / 32768.0);
      double v = double(*m);
      if (tA > g) {
        // The pattern fades in over 0.01 of luminance below the threshold, which avoids a hard
        // border. At 0.005 below, the weight is about 0.5, so a black pattern point takes away
        // about half the line value; from 0.01 on it takes all of it.
        const double w = std::min(1.0, (tA - g) / 0.01);
        v = std::trunc(v * (1.0 + w * (double(dark.ValueAt(p)) / full - 1.0)));
      }
      if (tB > g) {
        const double w = std::min(1.0, (tB - g) / 0.01);
        v = std::trunc(v * (1.0 + w * (double(light.ValueAt(p)) / full - 1.0)));
      }
      // Comes last so that it overrides whatever the patterns left.
      if (tK > g) v = 0.0;
      *m = T(v);
    }
    done += area.Width();
    if (progress) progress->SetProgress(double(done) / double(total));
  }
}

template class ShadingTextureGrid<unsigned char>;
template class ShadingTextureGrid<unsigned short>;
template void ApplyShadingTextures<unsigned char>(const RenderContext<unsigned char>&, SingleChannelImage<unsigned char>&,
                                                  const SingleChannelImage<unsigned short>&, double, int, float,
                                                  const BrushTexture&, AbortTester*, ProgressUpdateSink*);
template void ApplyShadingTextures<unsigned short>(const RenderContext<unsigned short>&,
                                                   SingleChannelImage<unsigned short>&,
                                                   const SingleChannelImage<unsigned short>&, double, int, float,
                                                   const BrushTexture&, AbortTester*, ProgressUpdateSink*);
template void ApplyShadingTextures<unsigned char>(const RenderContext<unsigned char>&, SingleChannelImage<unsigned char>&,
                                                  const SingleChannelImage<unsigned short>&, double, int, float,
                                                  const std::vector<BrushImage>&, const std::vector<BrushImage>&,
                                                  AbortTester*, ProgressUpdateSink*);
template void ApplyShadingTextures<unsigned short>(const RenderContext<unsigned short>&,
                                                   SingleChannelImage<unsigned short>&,
                                                   const SingleChannelImage<unsigned short>&, double, int, float,
                                                   const std::vector<BrushImage>&, const std::vector<BrushImage>&,
                                                   AbortTester*, ProgressUpdateSink*);
