/*
 * Draws sets of grey pencil textures and lays a stroke colour through them onto a target image,
 * pixel by pixel. Drawing the textures is kept apart from wrapping them in operations, so one set
 * can serve several targets: operations share the textures, while each has its own sample buffer
 * and target pointer. The target is borrowed and must outlive the operations. The colour that
 * DrawPixel reads has to be put into an operation before it draws.
 */
#include "media/sketch/pencil_sketch_operation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "image/random_generator.h"
#include "image/render_exception.h"
#include "media/common/medium_tile_task.h"
#include "paint/toolkit/brush_stamp_texture.h"

namespace {

template <typename T>
constexpr int64_t kFull = sizeof(T) == 1 ? 255 : 32768;

// Kept inside the textures' limits and the int range.
int TextureSide(float size) {
  const double side = std::ceil(double(size));
  // The negated test sends NaN, zero and negative sizes to a single texel; 12.3 gives 13.
  if (!(side >= 1.0)) return 1;
  return int(std::min(side, 32767.0));
}

}  // namespace

PixelFormat PencilTextureFormat() { return PixelFormat(kColorModelGray, 1, true, 0, 1); }

template <typename T>
PencilSketchOperation<T>::PencilSketchOperation(Image<T>& targetImage) : target(&targetImage) {}

template <typename T>
void PencilSketchOperation<T>::DrawPixel(const Point& texturePosition, const Point& pixel) {
  const int32_t position[2] = {texturePosition.x, texturePosition.y};
  this->texture->SampleBilinearFixed(position, this->sample);
  const double value = double(this->sample.data[0]);
  const double alpha = double(this->sample.data[1]);
  // A texel of value 0 leaves the pixel alone even where its alpha is not 0; carried on, it would
  // lay black at that alpha.
  if (value == 0.0 || alpha == 0.0) return;
  const double v = value / 32768.0;
  const double a = alpha / 32768.0;

  const Pixel<T>& color = this->color;
  const PixelFormat& cf = color.format;
  const PixelFormat& tf = target->format;
  T* dst = target->PixelAddress(pixel.x, pixel.y);
  const int64_t sourceAlpha = int64_t(a * double(color.data[cf.AlphaIndex()]));
  const int colors = std::min(cf.colorChannels, tf.colorChannels);
  const int sourceFirst = cf.FirstColorIndex(), targetFirst = tf.FirstColorIndex();
  // Adds the source and takes away the share of the old value it covers. For bytes, s = 50 over d
  // = 50 at source alpha 127 gives 50 + 50 - 24 = 76. The clamp stops a sum above full, such as
  // 200 + 255 - 100, from wrapping in the cast.
  auto over = [sourceAlpha](int64_t s, T& d) {
    const int64_t out = s + int64_t(d) - (int64_t(d) * sourceAlpha) / kFull<T>;
    d = T(std::clamp<int64_t>(out, 0, kFull<T>));
  };
  for (int c = 0; c < colors; ++c)
    over(int64_t(v * a * double(color.data[sourceFirst + c])), dst[targetFirst + c]);
  if (tf.hasAlpha) over(sourceAlpha, dst[tf.AlphaIndex()]);
}

template <typename T>
PencilTextures BuildPencilSketchTextures(int count, float size, double pressure, int seed,
                                         const BrushImageList& brushes) {
  PencilTextures textures;
  if (count <= 0) return textures;
  if (brushes.empty()) throw RenderException("pencil operations without brush images");
  const int side = TextureSide(size);
  const Rect textureRect(0, 0, side, side);
  // Asks for the whole set before the first texture is allocated: 10 textures of 2 two-byte
  // channels come to 40 bytes a texel.
  RequireWorkingMemory(textureRect, int64_t(count) * 2 * int64_t(sizeof(unsigned short)));
  RandomGenerator random(seed);
  textures.reserve(size_t(count));
  for (int i = 0; i < count; ++i) {
    const std::shared_ptr<Image<unsigned char>>& brush = brushes[size_t(i) % brushes.size()];
    if (!brush) throw RenderException("pencil operations without brush images");
    auto texture = std::make_shared<Image<unsigned short>>(PencilTextureFormat(), textureRect);
    // One draw per texture, in order, so a seed fixes the pressures: 0.8 spreads over 0.56 to 0.8.
    const double p = pressure * random.NextDouble(0.7, 1.0);
    BuildBrushTexture<T>(*brush, *texture, p, 0.0);
    textures.push_back(std::move(texture));
  }
  return textures;
}

template <typename T>
void PencilSketchOperationsOver(Image<T>& target, const PencilTextures& textures, RasterOperationList& out) {
  out.clear();
  out.reserve(textures.size());
  for (const auto& texture : textures) {
    auto op = std::make_shared<PencilSketchOperation<T>>(target);
    op->texture = texture;
    op->sample = Pixel<unsigned short>(PencilTextureFormat());
    out.push_back(op);
  }
}

template <typename T>
void BuildPencilSketchOperations(Image<T>& target, RasterOperationList& out, int count, float size,
                                 double pressure, int seed, const BrushImageList& brushes) {
  // Cleared before the textures are drawn, so a throw from there leaves an empty list, not the
  // previous operations.
  out.clear();
  PencilSketchOperationsOver<T>(target, BuildPencilSketchTextures<T>(count, size, pressure, seed, brushes), out);
}

// The template bodies are defined here, so another pixel type needs its own instantiations below
// to link.
template class PencilSketchOperation<unsigned char>;
template class PencilSketchOperation<unsigned short>;
template void BuildPencilSketchOperations<unsigned char>(Image<unsigned char>&, RasterOperationList&, int, float,
                                                         double, int, const BrushImageList&);
template void BuildPencilSketchOperations<unsigned short>(Image<unsigned short>&, RasterOperationList&, int, float,
                                                          double, int, const BrushImageList&);
template PencilTextures BuildPencilSketchTextures<unsigned char>(int, float, double, int, const BrushImageList&);
template PencilTextures BuildPencilSketchTextures<unsigned short>(int, float, double, int, const BrushImageList&);
template void PencilSketchOperationsOver<unsigned char>(Image<unsigned char>&, const PencilTextures&,
                                                        RasterOperationList&);
template void PencilSketchOperationsOver<unsigned short>(Image<unsigned short>&, const PencilTextures&,
                                                         RasterOperationList&);
