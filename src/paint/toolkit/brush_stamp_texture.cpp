/*
 * Turns an 8-bit brush into the 16-bit stamp in two passes: BuildBrushTexture first brings the
 * brush to the texture's own rectangle, then FillTexture converts it pixel by pixel at matching
 * coordinates. An empty texture returns before anything is allocated. An empty brush goes through
 * the same conversion as a cleared image, so the texture is still written in full.
 */
#include "paint/toolkit/brush_stamp_texture.h"

#include "image/image_filters.h"

namespace {

// Clamp before the conversion: NaN and out-of-range products give 0 or 32768.
unsigned short ClampQ15(double v) { return v > 0.0 ? (unsigned short)(v < 32768.0 ? v : 32768.0) : 0; }

void FillTexture(const Image<unsigned char>& scaled, Image<unsigned short>& texture, double alphaScale,
                 double greyAmount) {
  const Rect& r = texture.GetRect();
  const PixelFormat& bf = scaled.format;
  const PixelFormat& tf = texture.format;
  const int grey = bf.FirstColorIndex();
  const int value = tf.FirstColorIndex();
  for (int y = r.top; y < r.bottom; ++y) {
    const unsigned char* b = scaled.PixelAddress(r.left, y);
    unsigned short* t = texture.PixelAddress(r.left, y);
    for (int x = r.left; x < r.right; ++x, b += scaled.pixelStride, t += texture.pixelStride) {
      const int a = bf.hasAlpha ? b[bf.AlphaIndex()] : 255;
      // The integer division truncates before alphaScale applies: a = 128 gives 4194432 / 255 =
      // 16448, and a = 255 gives exactly 32768.
      const unsigned short alpha = ClampQ15(double((a * 32768 + 128) / 255) * alphaScale);
      const double g = b[grey];
      // Multiplies by the alpha already clamped, so with greyAmount in 0..1 the value cannot
      // exceed it: g = 0, greyAmount 0.5 and alpha 16448 give 8224.
      t[value] = ClampQ15((g / 255.0 * greyAmount + 1.0 - greyAmount) * alpha);
      if (tf.hasAlpha) t[tf.AlphaIndex()] = alpha;
    }
  }
}

}  // namespace

template <typename T>
void BuildBrushTexture(const Image<unsigned char>& brush, Image<unsigned short>& texture, double alphaScale,
                       double greyAmount) {
  const Rect& r = texture.GetRect();
  if (r.IsEmpty()) return;
  Image<unsigned char> scaled(brush.format, r);
  if (brush.GetRect().IsEmpty()) {
    // Nothing to scale: an empty brush covers nothing.
    Pixel<unsigned char> clear(scaled.format);
    clear.Fill(0);
    scaled.FillRect(clear, r);
  } else {
    ScaleImageWithProgress(brush, scaled, nullptr, nullptr, 0.0, 1.0);
  }
  FillTexture(scaled, texture, alphaScale, greyAmount);
}

template void BuildBrushTexture<unsigned char>(const Image<unsigned char>&, Image<unsigned short>&, double,
                                               double);
template void BuildBrushTexture<unsigned short>(const Image<unsigned char>&, Image<unsigned short>&, double,
                                                double);
