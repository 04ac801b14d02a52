// The Paint composite of one texture sample, shared by the Paint operation and
// the brush dab renderer's inline span loop so both paint identical pixels.
// Internal to the toolkit.
#pragma once

#include <algorithm>
#include <cstdint>

#include "image/bit_depth.h"
#include "image/image.h"

namespace paint_detail {

template <typename T>
constexpr int64_t kFull = kChannelFull<T>;

// Premultiplied over of color x (paint, coverage) into the tile pixel d, and
// of (height, coverage) into the relief pixel e. Channels are matched by role,
// so tiles and colours with either alpha position work. Results are clamped to
// the channel range, which only matters for a colour not truly premultiplied.
template <typename T>
inline void CompositePaint(T* d, const PixelFormat& tileFormat, const Pixel<T>& color, int64_t paint,
                           int64_t height, int64_t coverage, unsigned short* e, const PixelFormat& reliefFormat) {
  const int64_t full = kFull<T>;
  const PixelFormat& cf = color.format;
  const int64_t sa = color.data[cf.AlphaIndex()] * coverage / 32768;
  const int tileFirst = tileFormat.FirstColorIndex(), colorFirst = cf.FirstColorIndex();
  const int colors = std::min(tileFormat.colorChannels, cf.colorChannels);
  for (int c = 0; c < colors; ++c) {
    T& dc = d[tileFirst + c];
    const int64_t s = color.data[colorFirst + c] * paint / 32768;
    dc = static_cast<T>(std::clamp<int64_t>(dc + s - dc * sa / full, 0, full));
  }
  if (tileFormat.hasAlpha) {
    T& da = d[tileFormat.AlphaIndex()];
    da = static_cast<T>(std::clamp<int64_t>(sa + da - sa * da / full, 0, full));
  }
  unsigned short& value = e[reliefFormat.FirstColorIndex()];
  value = static_cast<unsigned short>(std::clamp<int64_t>(value + height - value * coverage / 32768, 0, 32768));
  if (reliefFormat.hasAlpha) {
    unsigned short& ea = e[reliefFormat.AlphaIndex()];
    ea = static_cast<unsigned short>(std::clamp<int64_t>(coverage + ea - coverage * ea / 32768, 0, 32768));
  }
}

}  // namespace paint_detail
