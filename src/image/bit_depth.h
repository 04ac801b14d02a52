// Bit-depth conversion and straight-alpha compositing.
//
// 16-bit channels run 0..32768 (full scale is 32768, not 65535). The per-sample
// helpers are inline because every 16-bit/8-bit meeting point calls them per
// sample. None of these functions keeps state; they may run on many threads
// at once on different output pixels. Image<unsigned short>::CopyTo8Bit and
// CopyRectTo8Bit (image.h) are defined with them and convert with To8Bit.
#pragma once

#include <cstdint>

#include "image/image.h"
#include "image/rect.h"

// The full value of a channel: 255 at 8 bits, 32768 at 16 bits. Inline: an
// explicit specialisation is not implicitly inline, and clang would define
// it in every object file that includes this header.
template <typename T>
inline constexpr int64_t kChannelFull = 255;
template <>
inline constexpr int64_t kChannelFull<unsigned short> = 32768;

// (v * 255 + 16384) >> 15, v * 255 / 32768 to the nearest, halves upward.
// Values above the channel range clamp to 255 instead of wrapping.
constexpr unsigned char To8Bit(unsigned short v) {
  const uint32_t c = v < 32768 ? v : 32768;
  return static_cast<unsigned char>((c * 255 + 16384) >> 15);
}

// The 16-bit value whose To8Bit is v again, for every 8-bit v.
constexpr unsigned short To16Bit(unsigned char v) {
  return static_cast<unsigned short>((uint32_t(v) * 32768 + 127) / 255);
}

// Composites `top` over `bottom` with straight alpha into `output` inside
// `area`; callers usually pass the bottom image as the output. The area is not
// clipped: it must lie inside all three images, and the output must have the
// bottom's pixel layout. Alpha scale is 255 (8-bit) or 32768 (16-bit); a top
// without alpha counts as opaque. With bottom alpha the output alpha is
// written, and colour is left alone where both pixels are fully transparent.
// Built for unsigned char and unsigned short.
template <typename T>
void CompositeStraightOver(const Rect& area, const Image<T>& top, const Image<T>& bottom,
                           Image<T>& output);
