/*
 * Draws textured pencil strokes pixel by pixel and prepares the operations that do so.
 * BuildPencilOperations turns each brush image into a body, then gives every operation a 16-bit
 * texture of its own, weighted by a random strength and grey. DrawPixel takes a 16.16 texture
 * position and a target pixel, samples that texture and blends the stroke colour over the target.
 * The colour is not set here, so an operation needs one before its first pixel.
 */
#include "media/colorpencil/pencil_operation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "image/bit_depth.h"
#include "image/random_generator.h"
#include "image/render_exception.h"
#include "paint/toolkit/brush_body.h"
#include "paint/toolkit/brush_stamp_texture.h"

namespace {

// DrawPixel relies on this layout: one grey sample first, its premultiplied alpha second.
PixelFormat PencilTextureFormat() { return PixelFormat(kColorModelGray, 1, true, 0, 1); }

// Texture side for a brush size: at least one texel, at most what 16.16
// positions address. NaN gives 1.
int TextureSide(float size) {
  const float side = std::ceil(size);
  // The negated comparison also catches NaN, zero and negative sizes; 12.3 passes and gives 13.
  if (!(side >= 1.0f)) return 1;
  return side <= 32767.0f ? int(side) : 32767;
}

}  // namespace

template <typename T>
PencilOperation<T>::PencilOperation(Image<T>& image) : targetFormat(image.format), target(&image) {
  targetFormat.straightAlpha = 0;
}

template <typename T>
void PencilOperation<T>::DrawPixel(const Point& texturePosition, const Point& pixel) {
  const Image<unsigned short>& texture = *this->texture;
  const Rect& tr = texture.GetRect();
  // The scan converters keep positions within the texture; the clamp only
  // guards the reads should one not.
  const int64_t u = std::clamp<int64_t>(texturePosition.x, 0, int64_t(tr.Width() - 1) * 65536);
  const int64_t v = std::clamp<int64_t>(texturePosition.y, 0, int64_t(tr.Height() - 1) * 65536);
  const int ix = int(u >> 16), iy = int(v >> 16);
  const uint32_t fx = uint32_t(u & 0xFFFF), fy = uint32_t(v & 0xFFFF);
  // Bilinear weights in 1/65536. The product of two 16-bit fractions still fits 32 bits, and
  // taking the other weights from the rounded f keeps their sum at exactly 65536. With fx = fy =
  // 32768, each of the four is 16384.
  const uint32_t f = (fx * fy) >> 16;
  const uint32_t w00 = 65536 - fx - fy + f, w10 = fx - f, w01 = fy - f, w11 = f;
  const unsigned short* p00 = texture.PixelAddress(tr.left + ix, tr.top + iy);
  // A neighbour of weight 0 is not read: at the last column or row it lies
  // outside the texture.
  const unsigned short* p10 = fx ? p00 + texture.pixelStride : p00;
  const unsigned short* p01 = fy ? p00 + texture.rowStride : p00;
  const unsigned short* p11 = fy ? p01 + (fx ? texture.pixelStride : 0) : p10;
  unsigned short* s = this->sample.data;
  for (int c = 0; c < 2; ++c)
    s[c] = static_cast<unsigned short>((w00 * p00[c] + w10 * p10[c] + w01 * p01[c] + w11 * p11[c]) >> 16);
  const uint32_t sampleValue = s[0], sampleAlpha = s[1];
  // The value is premultiplied, so without alpha there is nothing to add either.
  if (sampleAlpha == 0) return;

  const PixelFormat& cf = this->color.format;
  const int channels = std::min(cf.totalChannels, targetFormat.totalChannels);
  const int alphaIndex = cf.AlphaIndex();
  T* d = target->PixelAddress(pixel.x, pixel.y);
  constexpr int64_t full = kChannelFull<T>;
  // Q15 times a colour sample, shifted by 15, is back in the colour's depth: sample alpha 16384
  // with colour alpha 255 gives 127.
  const int64_t sourceAlpha = (int64_t(sampleAlpha) * this->color.data[alphaIndex]) >> 15;
  for (int i = 0; i < channels; ++i) {
    const int64_t source = i == alphaIndex ? sourceAlpha : (int64_t(sampleValue) * this->color.data[i]) >> 15;
    const int64_t dest = d[i];
    // Premultiplied over; never beyond full while the colour is premultiplied.
    d[i] = static_cast<T>(std::min<int64_t>(source + dest - dest * sourceAlpha / full, full));
  }
}

template <typename T>
void BuildPencilOperations(Image<T>& target, RasterOperationList& out, int count, float size, double pressure, int seed,
                           float greyScale, const BrushImageList& images) {
  // Both checks come before out is cleared, so a throw here leaves the caller's list as it was.
  if (images.empty()) throw RenderException("no brush images for the pencil operations");
  for (const auto& image : images)
    if (!image) throw RenderException("missing pencil brush image");
  const int side = TextureSide(size);
  const Rect textureRect(0, 0, side, side);
  out.clear();
  BrushImageList bodies;
  // The variants share the bodies, so BrushBody runs once per image whatever count is.
  for (const auto& image : images) bodies.push_back(BrushBody(image));
  RandomGenerator random(seed);
  const double greyRange = 0.75 * double(greyScale) + 0.25;
  for (int k = 0; k < count; ++k) {
    const Image<unsigned char>& brush = *bodies[size_t(k) % bodies.size()];
    // The operation keeps only a pointer to target, which has to outlive it.
    auto op = std::make_shared<PencilOperation<T>>(target);
    op->texture = std::make_shared<Image<unsigned short>>(PencilTextureFormat(), textureRect);
    op->sample = Pixel<unsigned short>(op->texture->format);
    const double strength = random.NextDouble(0.75, 1.0);
    const double grey = random.NextDouble(greyRange);
    BuildBrushTexture<T>(brush, *op->texture, pressure * strength, grey);
    out.push_back(std::move(op));
  }
}

template class PencilOperation<unsigned char>;
template class PencilOperation<unsigned short>;
template void BuildPencilOperations<unsigned char>(Image<unsigned char>&, RasterOperationList&, int, float, double, int,
                                                   float, const BrushImageList&);
template void BuildPencilOperations<unsigned short>(Image<unsigned short>&, RasterOperationList&, int, float, double,
                                                    int, float, const BrushImageList&);
