#include "media/watercolor/watercolor_operation.h"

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

PixelFormat WatercolorTextureFormat() { return PixelFormat(kColorModelGray, 1, true, 0, 1); }

// Texture side for a brush size: at least one texel, at most what 16.16
// positions address. NaN gives 1.
int TextureSide(float size) {
  const float side = std::ceil(size);
  if (!(side >= 1.0f)) return 1;
  return side <= 32767.0f ? int(side) : 32767;
}

template <typename T>
double PaperFraction(T value);
template <>
double PaperFraction<unsigned char>(unsigned char value) {
  return double(value) / 255.0;
}
template <>
double PaperFraction<unsigned short>(unsigned short value) {
  return double(value) * (1.0 / 32768.0);
}

// 1 / the alpha-weighted mean of the un-premultiplied grain; 1 for a
// texture without alpha.
double GrainScale(const Image<unsigned short>& texture) {
  const Rect& r = texture.GetRect();
  double value = 0.0, alpha = 0.0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const unsigned short* t = texture.PixelAddress(x, y);
      value += double(t[0]);
      alpha += double(t[1]);
    }
  return value > 0.0 && alpha > 0.0 ? alpha / value : 1.0;
}

}  // namespace

template <typename T>
WatercolorOperation<T>::WatercolorOperation(Image<T>& image, const SingleChannelImage<T>& paperTile)
    : target(&image), paper(&paperTile) {}

template <typename T>
void WatercolorOperation<T>::SetColor(const Pixel<T>& source) {
  constexpr int64_t full = kChannelFull<T>;
  const PixelFormat& in = source.format;
  strokeColor.format = PixelFormat(in.colorModel, in.colorChannels, true, in.straightAlpha, in.alphaLast);
  strokeColor.data = strokeColor.components;
  const int alphaIndex = strokeColor.format.AlphaIndex();
  const int first = strokeColor.format.FirstColorIndex();
  const int inFirst = in.FirstColorIndex();
  for (int c = 0; c < in.colorChannels && first + c < 6; ++c)
    strokeColor.components[first + c] = source.data[inFirst + c];
  strokeColor.components[alphaIndex] = in.hasAlpha ? source.data[in.AlphaIndex()] : static_cast<T>(full);
  if (in.hasAlpha && !in.straightAlpha) {
    const int64_t a = strokeColor.components[alphaIndex];
    if (a > 0)
      for (int c = 0; c < in.colorChannels && first + c < 6; ++c)
        strokeColor.components[first + c] =
            static_cast<T>(std::min<int64_t>(full, (int64_t(strokeColor.components[first + c]) * full + a / 2) / a));
  }
  strokeColor.format.straightAlpha = 1;
}

template <typename T>
void WatercolorOperation<T>::DrawPixel(const Point& texturePosition, const Point& pixel) {
  constexpr int64_t full = kChannelFull<T>;
  const int32_t position[2] = {texturePosition.x, texturePosition.y};
  this->texture->SampleBilinearFixed(position, this->sample);
  const double q = double(this->sample.data[1]);
  if (q == 0.0) return;
  const double a = q / 32768.0;
  const double v = std::clamp(double(this->sample.data[0]) / 32768.0 / a, 0.0, 1.0) * grainScale;

  const double d = paperAmount;
  const double e = PaperFraction<T>(*paper->PixelAddress(pixel.x, pixel.y));
  const double spread = e + (1.0 - d) * (1.0 - e);
  const double k = 1.0 + d * spread;

  const PixelFormat& cf = strokeColor.format;
  const int first = cf.FirstColorIndex();
  const int colors = std::min(cf.colorChannels, 5);
  const int64_t colorAlpha = strokeColor.components[cf.AlphaIndex()];
  float sum = 0.0f;
  for (int c = 0; c < colors; ++c) sum += float(strokeColor.components[first + c]);
  const double mean = double(int64_t(double(sum) / double(colors > 0 ? colors : 1)));
  const double alpha = a * std::clamp(1.0 - d * spread, 0.0, 1.0);
  const double s = alpha * (double(colorAlpha) / double(full));

  const PixelFormat& tf = target->format;
  T* t = target->PixelAddress(pixel.x, pixel.y);
  const int targetFirst = tf.FirstColorIndex();
  const int targetAlpha = tf.AlphaIndex();
  const int64_t w = int64_t(alpha * double(colorAlpha));
  const int64_t ta = tf.hasAlpha ? int64_t(t[targetAlpha]) : 0;
  const int shared = std::min(colors, tf.colorChannels);
  for (int c = 0; c < shared; ++c) {
    // The paper spreads the colour about its grey; a fixed darkening here
    // would leave a full wash darker than the photo it glazes.
    const double spreadColor = std::trunc((double(strokeColor.components[first + c]) - mean) * k + mean);
    const int64_t value = int64_t(std::clamp(spreadColor * v, 0.0, double(full)) * s);
    T& out = t[targetFirst + c];
    out = static_cast<T>(std::clamp<int64_t>(int64_t(out) + value - int64_t(out) * w / full, 0, full));
  }
  if (tf.hasAlpha) t[targetAlpha] = static_cast<T>(std::clamp<int64_t>(ta + w - ta * w / full, 0, full));
}

template <typename T>
void BuildWatercolorOperations(Image<T>& target, const SingleChannelImage<T>& paper, RasterOperationList& out,
                               int count, float size, double pressure, double paperAmount, int seed,
                               const BrushImageList& images) {
  if (images.empty()) throw RenderException("no brush images for the watercolour operations");
  for (const auto& image : images)
    if (!image) throw RenderException("missing watercolour brush image");
  out.clear();
  const int side = TextureSide(size);
  const Rect textureRect(0, 0, side, side);
  BrushImageList bodies;
  for (const auto& image : images) bodies.push_back(BrushBody(image));
  RandomGenerator random(seed);
  for (int i = 0; i < count; ++i) {
    const Image<unsigned char>& brush = *bodies[size_t(i) % bodies.size()];
    auto op = std::make_shared<WatercolorOperation<T>>(target, paper);
    op->paperAmount = paperAmount * random.NextDouble(0.25, 1.0);
    op->texture = std::make_shared<Image<unsigned short>>(WatercolorTextureFormat(), textureRect);
    op->sample = Pixel<unsigned short>(op->texture->format);
    const double strength = random.NextDouble(0.75, 1.0);
    const double grain = random.NextDouble(0.5);
    BuildBrushTexture<T>(brush, *op->texture, pressure * strength, grain);
    op->grainScale = GrainScale(*op->texture);
    out.push_back(std::move(op));
  }
}

template class WatercolorOperation<unsigned char>;
template class WatercolorOperation<unsigned short>;
template void BuildWatercolorOperations<unsigned char>(Image<unsigned char>&, const SingleChannelImage<unsigned char>&,
                                                       RasterOperationList&, int, float, double, double, int,
                                                       const BrushImageList&);
template void BuildWatercolorOperations<unsigned short>(Image<unsigned short>&,
                                                        const SingleChannelImage<unsigned short>&,
                                                        RasterOperationList&, int, float, double, double, int,
                                                        const BrushImageList&);
