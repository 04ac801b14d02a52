/*
 * Builds the paint strokes' drawing operations and draws single pixels with them.
 * BuildPaintOperations derives a pressure and a streak for each operation and takes its texture
 * from a process-wide cache, which turns a brush image into paint, height and coverage values on
 * first request. SetColor must then give an operation its colour before DrawPixel samples the
 * texture and composites colour and relief together. Operations hold their textures strongly while
 * the cache holds them weakly, so a texture lives as long as something uses it. Colours and texels
 * are kept premultiplied throughout.
 */
#include "paint/toolkit/raster_operations.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>

#include "image/resample.h"
#include "paint/toolkit/paint_composite.h"

namespace {

// Truncation of a double into 0..limit; NaN gives 0.
int32_t TruncClamped(double v, int32_t limit) {
  // Written as a negated comparison so that NaN leaves here together with zero and negatives. Both
  // range tests come before the cast, because casting a double outside the int range is undefined.
  if (!(v > 0.0)) return 0;
  if (v >= double(limit)) return limit;
  return int32_t(v);
}

}  // namespace

// Two colour channels with premultiplied alpha last: component 0 is paint, 1 is height and 2 is
// coverage. DrawPixel and RenderPaintBrushTexture index the components by these fixed positions.
PixelFormat PaintTextureFormat() { return PixelFormat(kColorModelGray, 2, true, 0, 1); }

// Stores the colour as premultiplied with an alpha component, whatever the source has, so drawing
// handles a single layout.
template <typename T>
void ColorOperation<T>::SetColor(const Pixel<T>& source) {
  const PixelFormat& in = source.format;
  color.format = PixelFormat(in.colorModel, in.colorChannels, true, in.straightAlpha, in.alphaLast);
  color.data = color.components;
  const int channels = std::min(color.format.totalChannels, 6);
  const int alphaIndex = color.format.AlphaIndex();
  if (in.hasAlpha) {
    for (int c = 0; c < channels; ++c) color.components[c] = source.data[c];
    if (in.straightAlpha) {
      const int64_t a = color.components[alphaIndex];
      const int64_t full = paint_detail::kFull<T>;
      for (int c = 0; c < channels; ++c) {
        if (c == alphaIndex) continue;
        // Rounds to nearest before the alpha is touched. At a full scale of 255, a component of
        // 200 under alpha 128 becomes (25600 + 127) / 255 = 100.
        color.components[c] = static_cast<T>((color.components[c] * a + full / 2) / full);
      }
    }
  } else {
    // The source has no alpha, so its colours start at index 0, while the stored format has one
    // and may put it first. The index must therefore come from the stored format.
    const int first = color.format.FirstColorIndex();
    for (int c = 0; c < in.colorChannels && first + c < 6; ++c) color.components[first + c] = source.data[c];
    color.components[alphaIndex] = static_cast<T>(paint_detail::kFull<T>);
  }
  color.format.straightAlpha = 0;
  scaledColor = color;
}

// Keeps plain pointers to both layers, so they must outlive the operation.
template <typename T>
PaintOperation<T>::PaintOperation(Image<T>& tile, Image<unsigned short>& relief)
    : colorTile(&tile), reliefLayer(&relief) {}

// The sampled texel goes into the operation's own sample member, so two threads must not draw with
// the same operation at once.
template <typename T>
void PaintOperation<T>::DrawPixel(const Point& texturePosition, const Point& pixel) {
  const int32_t position[2] = {texturePosition.x, texturePosition.y};
  this->texture->SampleBilinearFixed(position, this->sample);
  const int64_t coverage = this->sample.data[2];
  // No coverage leaves both the colour and the relief untouched.
  if (coverage == 0) return;
  const int64_t paint = this->sample.data[0];
  const int64_t height = this->sample.data[1];

  // Past a relief layer smaller than the colour tile only the colour is kept.
  unsigned short spare[2] = {0, 0};
  unsigned short* relief =
      reliefLayer->GetRect().Contains(pixel) ? reliefLayer->PixelAddress(pixel.x, pixel.y) : spare;
  paint_detail::CompositePaint(colorTile->PixelAddress(pixel.x, pixel.y), colorTile->format, this->color, paint,
                               height, coverage, relief, reliefLayer->format);
}

// Fills the texture from the brush's grey and alpha, leaving a one-texel border at zero. A side of
// 1 or 2 has no inner rectangle, so such a texture stays wholly empty and draws nothing.
template <typename T>
void RenderPaintBrushTexture(const Image<unsigned char>& brush, Image<unsigned short>& texture, uint16_t base,
                             uint16_t pressure, double thickness, double streak) {
  const Rect& rect = texture.GetRect();
  for (int y = rect.top; y < rect.bottom; ++y) {
    unsigned short* row = texture.PixelAddress(rect.left, y);
    std::fill(row, row + ptrdiff_t(rect.Width()) * texture.pixelStride, static_cast<unsigned short>(0));
  }
  const Rect inner = rect.Inflated(-1);
  if (inner.IsEmpty() || brush.GetRect().IsEmpty()) return;

  // Scaled at the brush's own corner: a brush as large as the inner
  // rectangle is then copied whole (an equal-size resample copies in common
  // coordinates), not shifted by the border with its last row left unset.
  const Rect& b = brush.GetRect();
  const Rect at(b.left, b.top, b.left + inner.Width(), b.top + inner.Height());
  Image<unsigned char> scaled(brush.format, at);
  scaled.Resample(brush, b, at, kResampleCubic);

  const int greyIndex = brush.format.FirstColorIndex();
  const bool hasAlpha = brush.format.hasAlpha;
  const int alphaIndex = brush.format.AlphaIndex();
  const int paintIndex = 0, heightIndex = 1, coverageIndex = 2;
  for (int y = inner.top; y < inner.bottom; ++y) {
    // The scaled brush and the texture have different origins, so rows are matched by their offset
    // from each top.
    const unsigned char* s = scaled.PixelAddress(at.left, at.top + (y - inner.top));
    unsigned short* t = texture.PixelAddress(inner.left, y);
    for (int x = inner.left; x < inner.right; ++x, s += scaled.pixelStride, t += texture.pixelStride) {
      const double g = s[greyIndex];
      const double alpha = hasAlpha ? s[alphaIndex] : 255.0;
      const double cover = std::clamp(alpha / 255.0 * thickness, 0.0, 1.0);
      const int32_t a = TruncClamped(32768.0 * (std::isnan(cover) ? 0.0 : cover), 32768);
      // Streak blends between full paint and paint scaled by the grey, already multiplied by
      // coverage. With streak 0.5, grey 102 and a = 16384 the factor is 0.2 + 0.5 = 0.7, giving
      // 11468; with streak 0 the grey has no effect.
      const int32_t p = TruncClamped((streak * g / 255.0 + 1.0 - streak) * a, a);
      const double lifted = std::min(double(TruncClamped(g / 255.0 * pressure, 32768)) + base, 32768.0);
      // Thickness is not clamped here as it is in the coverage, so the limit a is what keeps the
      // premultiplied height within its coverage. Grey 255, pressure 16384 and base 8192 lift to
      // 24576; with opaque alpha and thickness 0.5 that gives h = 12288 under a = 16384.
      const int32_t h = TruncClamped(alpha / 255.0 * thickness * lifted, a);
      t[paintIndex] = static_cast<unsigned short>(p);
      t[heightIndex] = static_cast<unsigned short>(h);
      t[coverageIndex] = static_cast<unsigned short>(a);
    }
  }
}

namespace {

// A texture while its first asker draws it; read under the cache's lock.
struct TextureDrawing {
  bool finished = false;
  std::shared_ptr<Image<unsigned short>> texture;
  std::exception_ptr failure;
};

struct SharedTextureEntry {
  // Weak, so the cache does not keep a brush alive. It also pins the brush's control block, so a
  // later brush cannot be mistaken for a freed one that had the same address.
  std::weak_ptr<Image<unsigned char>> brush;
  int side;
  uint16_t base, pressure;
  double thickness, streak;
  std::weak_ptr<Image<unsigned short>> texture;
  std::shared_ptr<TextureDrawing> drawing;  // until the texture is drawn
};

// The textures drawn and still held somewhere. Short: a render holds a few
// passes of variants, and expired entries go at every lookup.
class SharedTextures {
 public:
  // Returns the texture for exactly these parameters, waiting if another thread is already drawing
  // it. A failed drawing throws the same exception to the drawing thread and to those waiting for
  // it.
  std::shared_ptr<Image<unsigned short>> Get(const std::shared_ptr<Image<unsigned char>>& brush, int side,
                                             uint16_t base, uint16_t pressure, double thickness, double streak) {
    // Drawn once, outside the lock: tiles start together and ask for the
    // same textures, so the others wait for the first one's instead of
    // each drawing a copy, while different textures are drawn at once.
    std::unique_lock<std::mutex> guard(lock_);
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [](const SharedTextureEntry& e) {
                                    // An entry being drawn has an empty texture pointer, which
                                    // counts as expired. Without the drawing test it would be
                                    // erased and the texture drawn twice.
                                    return !e.drawing && (e.texture.expired() || e.brush.expired());
                                  }),
                   entries_.end());
    for (const SharedTextureEntry& e : entries_) {
      // Neither owner ordering before the other means the same control block, a test that works
      // without locking the weak pointer.
      const bool sameBrush = !e.brush.owner_before(brush) && !brush.owner_before(e.brush);
      if (!(sameBrush && e.side == side && e.base == base && e.pressure == pressure && e.thickness == thickness &&
            e.streak == streak))
        continue;
      if (e.drawing) {
        // Copied because the wait releases the lock, and another thread may then add or erase
        // entries and leave e dangling.
        const std::shared_ptr<TextureDrawing> drawing = e.drawing;
        drawn_.wait(guard, [&] { return drawing->finished; });
        if (drawing->failure) std::rethrow_exception(drawing->failure);
        return drawing->texture;
      }
      // The last holder can let go after the sweep above, since that needs no cache lock. The lock
      // then yields null and a new texture is drawn.
      if (auto texture = e.texture.lock()) return texture;
    }
    const auto drawing = std::make_shared<TextureDrawing>();
    // Added before the lock is released, so the next asker finds the drawing under way instead of
    // starting its own.
    entries_.push_back(SharedTextureEntry{brush, side, base, pressure, thickness, streak, {}, drawing});
    guard.unlock();
    std::shared_ptr<Image<unsigned short>> texture;
    std::exception_ptr failure;
    // Exceptions are held back until the waiters have been told; one escaping here would leave
    // them waiting forever.
    try {
      texture = std::make_shared<Image<unsigned short>>(PaintTextureFormat(), Rect(0, 0, side, side));
      RenderPaintBrushTexture<unsigned char>(*brush, *texture, base, pressure, thickness, streak);
    } catch (...) {
      failure = std::current_exception();
      texture.reset();
    }
    guard.lock();
    // The entry is looked up again by its drawing, as the vector may have changed while unlocked.
    for (auto e = entries_.begin(); e != entries_.end(); ++e)
      if (e->drawing == drawing) {
        // A texture that failed leaves no entry, so the next asker tries again.
        if (failure) {
          entries_.erase(e);
        } else {
          e->texture = texture;
          e->drawing.reset();
        }
        break;
      }
    drawing->texture = texture;
    drawing->failure = failure;
    drawing->finished = true;
    // One condition variable serves all textures, so everyone is woken and each waiter checks its
    // own drawing.
    drawn_.notify_all();
    if (failure) std::rethrow_exception(failure);
    return texture;
  }

 private:
  std::mutex lock_;
  std::condition_variable drawn_;
  std::vector<SharedTextureEntry> entries_;
};

}  // namespace

std::shared_ptr<Image<unsigned short>> SharedPaintBrushTexture(const std::shared_ptr<Image<unsigned char>>& brush,
                                                               int side, uint16_t base, uint16_t pressure,
                                                               double thickness, double streak) {
  static SharedTextures textures;
  return textures.Get(brush, side, base, pressure, thickness, streak);
}

float TextureSizeWithinImage(float size, const Rect& image) {
  if (image.IsEmpty()) return size;
  const double shorter = double(std::min(int64_t(image.right) - image.left, int64_t(image.bottom) - image.top));
  // At most three times the shorter side: a 400 by 100 image limits the size to 300. The sides are
  // subtracted in 64 bits so extreme rectangles do not overflow.
  const double bound = 3.0 * shorter;
  // NaN passes unchanged: the builders turn it into one texel.
  return double(size) > bound ? float(bound) : size;
}

// Replaces out with count operations of rising pressure. The brushes are checked first, so a
// missing one throws with out unchanged.
template <typename T>
void BuildPaintOperations(Image<T>& colorTile, Image<unsigned short>& reliefLayer, RasterOperationList& out,
                          int count, float size, double thickness, double relief, int seed, float streakJitter,
                          const BrushImageList& brushes) {
  if (brushes.empty()) throw RenderException("no brush images for the paint operations");
  for (const auto& brush : brushes)
    if (!brush) throw RenderException("missing brush image");
  // At least one texel, so sampling never meets an empty texture; at most what
  // 16.16 texture positions can address.
  const double side = std::ceil(double(size));
  const int h = side >= 1.0 ? (side <= 32767.0 ? int(side) : 32767) : 1;

  out.clear();
  RandomGenerator random(seed);
  const double p = 0.5 * thickness;
  const uint16_t baseValue = static_cast<uint16_t>(TruncClamped(32768.0 * std::clamp(1.0 - relief, 0.0, 1.0), 32768));
  for (int i = 0; i < count; ++i) {
    auto op = std::make_shared<PaintOperation<T>>(colorTile, reliefLayer);
    // One draw per operation keeps the streaks reproducible from the seed, which also lets
    // repeated builds find their textures in the cache.
    const double streak = random.NextDouble(streakJitter * 0.5);
    // Rises in equal steps from just above p to exactly 1 at the last operation. Thickness 0.4 and
    // count 4 give p = 0.2 and pressures 0.4, 0.6, 0.8 and 1.
    const double pressure = p + double(i + 1) / count * (1.0 - p);
    const uint16_t pressureValue =
        static_cast<uint16_t>(TruncClamped(32768.0 * std::clamp(pressure, 0.0, 1.0), 32768));
    // Brushes are used in rotation: with three brushes, five operations take 0, 1, 2, 0, 1.
    op->texture =
        SharedPaintBrushTexture(brushes[size_t(i) % brushes.size()], h, baseValue, pressureValue, thickness, streak);
    op->sample = Pixel<unsigned short>(op->texture->format);
    out.push_back(std::move(op));
  }
}

// The returned pointers are borrowed, so ops must keep its operations alive while they are used. A
// null operation, or one of another component type, fails the cast and throws.
template <typename T>
std::vector<ColorOperation<T>*> ColorOperationsOf(const RasterOperationList& ops) {
  std::vector<ColorOperation<T>*> result;
  result.reserve(ops.size());
  for (const auto& op : ops) {
    auto* colorOp = dynamic_cast<ColorOperation<T>*>(op.get());
    if (!colorOp || !colorOp->texture) throw RenderException("stroke operation without colour or texture");
    result.push_back(colorOp);
  }
  return result;
}

Pixel<unsigned short> ColorTo16Bit(const Pixel<unsigned char>& color) {
  Pixel<unsigned short> result(color.format);
  // Maps 0 to 0, 128 to 16448 and 255 to exactly 32768, alpha included. The largest product is
  // about 8.4 million, well inside 32 bits.
  for (int c = 0; c < color.format.totalChannels && c < 6; ++c)
    result.components[c] = static_cast<unsigned short>((uint32_t(color.data[c]) * 32768 + 128) / 255);
  return result;
}

template <>
Pixel<unsigned char> StrokeColorFor<unsigned char>(const Pixel<unsigned char>& color) {
  return color;
}
template <>
Pixel<unsigned short> StrokeColorFor<unsigned short>(const Pixel<unsigned char>& color) {
  return ColorTo16Bit(color);
}

template class ColorOperation<unsigned char>;
template class ColorOperation<unsigned short>;
template class PaintOperation<unsigned char>;
template class PaintOperation<unsigned short>;

// The templates are defined in this source file, so each component type has to be instantiated
// here to link elsewhere.
#define DAUBERY_INSTANTIATE(T)                                                                               \
  template void RenderPaintBrushTexture<T>(const Image<unsigned char>&, Image<unsigned short>&, uint16_t,    \
                                           uint16_t, double, double);                                       \
  template void BuildPaintOperations<T>(Image<T>&, Image<unsigned short>&, RasterOperationList&, int, float, \
                                        double, double, int, float, const BrushImageList&);                 \
  template std::vector<ColorOperation<T>*> ColorOperationsOf<T>(const RasterOperationList&);
DAUBERY_INSTANTIATE(unsigned char)
DAUBERY_INSTANTIATE(unsigned short)
#undef DAUBERY_INSTANTIATE
