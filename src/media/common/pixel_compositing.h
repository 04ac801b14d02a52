// Pixel compositing the stroke media share: the straight-alpha "over" of one
// pixel onto another, used by every tile's final composite and by the
// drawing media's own passes, and the fill of every sample of an image with
// one value. The 16-bit premultiply is PremultiplyImage
// (paint/toolkit/pixel_values.h).
//
// Conventions: T is unsigned char (0..255) or unsigned short (0..32768).
// Top, bottom and result share one colour channel count; the alpha sits
// after the colours when the format stores it last, else before them.
// Nothing here keeps state; the 8-bit over reads the process-wide
// OverBlendTable, which is built once and read-only afterwards.
#pragma once

#include "image/image.h"

// Makes result = top over bottom (the top has alpha). The result may be the
// top or the bottom object: every component is written after the reads it
// needs, the alpha last. With a bottom alpha the result alpha is written; a
// bottom without alpha leaves the result's alpha alone.
// 8-bit: an opaque top is copied; a transparent top leaves the bottom (and
// when both alphas are 0 the result's colours stay as they were); otherwise
// the OverBlendTable's weights, truncated.
// 16-bit: w = ba x (32768 - ta) / 32768, a = ta + w; colours
// (w x bottom + ta x top) / a when a > 0; alpha a.
void OverPixel(const Pixel<unsigned char>& top, const Pixel<unsigned char>& bottom, Pixel<unsigned char>& result);
void OverPixel(const Pixel<unsigned short>& top, const Pixel<unsigned short>& bottom,
               Pixel<unsigned short>& result);

// Every component of every pixel, alpha included, set to value; the first
// row is written and the others copied from it. An empty image is left.
template <typename T>
void FillValue(Image<T>& image, T value);
// The same for a one-channel image.
template <typename T>
void FillValue(SingleChannelImage<T>& image, T value);

extern template void FillValue<unsigned char>(Image<unsigned char>&, unsigned char);
extern template void FillValue<unsigned short>(Image<unsigned short>&, unsigned short);
extern template void FillValue<unsigned char>(SingleChannelImage<unsigned char>&, unsigned char);
extern template void FillValue<unsigned short>(SingleChannelImage<unsigned short>&, unsigned short);
