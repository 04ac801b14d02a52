/*
 * Holds the untemplated helpers of the tile frame: bounding the size parameters, growing the tile
 * to its working rectangle, checking memory before the layers are allocated and viewing the paper
 * field as an image.
 */
#include "media/common/medium_tile_task.h"

#include <new>

#include "media/common/medium_parameters.h"
#include "render/pipeline/render_pipeline.h"

ParameterMap BoundedSizeParameters(const ParameterMap& params) {
  ParameterMap bounded = params;
  for (const int key : {Code::PTbs, Code::PTma, Code::CVcs}) {
    // An absent key stays absent, so the bounded map gains no entries.
    if (!params.contains(key)) continue;
    const int held = PercentParameter(params, key);
    if (held != GetIntParameter(params, key)) bounded.insert(key, held);
  }
  return bounded;
}

std::shared_ptr<Image<unsigned char>> CanvasImageView(const std::shared_ptr<SingleChannelImage<unsigned char>>& field) {
  if (!field) return nullptr;
  const KWImageBuffer& b = field->buffer;
  auto* view = new Image<unsigned char>(PixelFormat::OneChannel(),
                                        KWImageBuffer::Wrap(b.pixels, b.rect, 1, 1, b.rowBytes));
  // The deleter's captured copy of field keeps the wrapped pixels alive until the last owner of
  // the view lets go.
  return std::shared_ptr<Image<unsigned char>>(view, [field](Image<unsigned char>* image) { delete image; });
}

void RequireWorkingMemory(const Rect& area, int64_t bytesPerPixel) {
  const uint64_t memory = PhysicalMemoryBytes();
  // A memory figure of 0 switches the check off.
  if (memory == 0 || area.IsEmpty()) return;
  const int64_t width = int64_t(area.right) - area.left;
  const int64_t height = int64_t(area.bottom) - area.top;
  // Each factor is below 2^33, so the first product fits; the second is
  // compared by division.
  const uint64_t pixels = uint64_t(width) * uint64_t(height);
  // With 8 GiB and 16 bytes per pixel the limit is 536870912 pixels, so 30000 x 20000 throws.
  if (bytesPerPixel > 0 && pixels > memory / uint64_t(bytesPerPixel)) throw std::bad_alloc();
}

Rect WorkingLayerRect(const Rect& tile, int marginPixels, const Rect& image) {
  return WithinImageReach(tile.Inflated(marginPixels), tile, image);
}
