// Pixel-value helpers the stroke operations and the media's renderers share:
// float-to-component conversion, whole-image (un)premultiplication, 16-bit
// fills and the holder test of the set-up tasks.
//
// Component layout: alpha at colorChannels when alphaLast, else at 0; the
// colour components are the others, in order. 16-bit components run
// 0..32768. Single-threaded; touches only the arguments.
#pragma once

#include <cstdint>
#include <memory>

#include "image/image.h"
#include "image/kw_result.h"

// trunc(clamp(v, 0, 1) x 255); NaN gives 0.
uint8_t FloatToByte(const float& v);
// trunc(clamp(v, 0, 1) x 32768); NaN gives 0.
uint16_t FloatToShort(const float& v);
// ceil(x) as int; NaN gives 0 and values beyond int saturate.
int CeilToInt(double x);

// c = (c x a + 127) / 255 on every colour component, then straightAlpha = 0.
// Images without alpha are left alone, flag included. Callers premultiply
// only straight images: the flag is not consulted.
void PremultiplyImage(Image<unsigned char>& image);
// c = (c x a + 16384) / 32768, the same rules at the 16-bit scale.
void PremultiplyImage(Image<unsigned short>& image);
// c = min(max, (max x c + a / 2) / a) where a > 0 (max 255 or 32768), then
// straightAlpha = 1; alpha-0 pixels keep their components.
void UnpremultiplyImage(Image<unsigned char>& image);
void UnpremultiplyImage(Image<unsigned short>& image);

// Colour components from the value; alpha only when both carry it, so an
// image filled from a value without alpha keeps its alpha.
template <typename T>
void FillImage(Image<T>& image, const Pixel<T>& value) {
  image.FillRect(value, image.GetRect());
}

// 0 when the holder points to an image, -1 when it is empty.
template <typename ImageT>
KWResult ImageHolderStatus(const std::shared_ptr<ImageT>& holder) {
  return holder ? KWResult(KWResult::kDone) : KWResult(KWResult::kFailed);
}
