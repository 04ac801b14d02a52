/*
 * Copies, fills and samples typed images, finding pixels by document coordinates through each
 * image's strides. CopyFrom compares the two formats and then moves whole rows, single samples
 * with alpha relocated, or colour alone. FillRect writes one value across an area, while
 * SampleBilinearFixed only reads the image and leaves its result in the caller's pixel.
 */
#include "image/image.h"

#include <cstring>

template <typename T>
void Image<T>::CopyFrom(const Image& source, const Rect& area) {
  const Rect r = area.Intersected(GetRect()).Intersected(source.GetRect());
  if (r.IsEmpty()) return;
  const PixelFormat& sf = source.format;
  const PixelFormat& df = format;
  if (PixelFormat::SameLayout(sf, df)) {
    if (sf.hasAlpha && df.hasAlpha && bool(sf.alphaLast) != bool(df.alphaLast)) {
      const int sColor = sf.FirstColorIndex(), dColor = df.FirstColorIndex();
      const int sAlpha = sf.AlphaIndex(), dAlpha = df.AlphaIndex();
      for (int y = r.top; y < r.bottom; ++y) {
        const T* s = source.PixelAddress(r.left, y);
        T* d = PixelAddress(r.left, y);
        for (int x = r.left; x < r.right; ++x, s += source.pixelStride, d += pixelStride) {
          for (int c = 0; c < df.colorChannels; ++c) d[dColor + c] = s[sColor + c];
          d[dAlpha] = s[sAlpha];
        }
      }
    } else {
      // Each row moves as one contiguous span, which relies on pixelStride equalling totalChannels
      // in both images.
      const size_t bytes = size_t(r.Width()) * size_t(df.totalChannels) * sizeof(T);
      for (int y = r.top; y < r.bottom; ++y)
        std::memmove(PixelAddress(r.left, y), source.PixelAddress(r.left, y), bytes);
    }
    return;
  }
  // Different layouts: colour samples only; our alpha stays as it was.
  const int sColor = sf.FirstColorIndex(), dColor = df.FirstColorIndex();
  const int channels = std::min(sf.colorChannels, df.colorChannels);
  for (int y = r.top; y < r.bottom; ++y) {
    const T* s = source.PixelAddress(r.left, y);
    T* d = PixelAddress(r.left, y);
    for (int x = r.left; x < r.right; ++x, s += source.pixelStride, d += pixelStride)
      for (int c = 0; c < channels; ++c) d[dColor + c] = s[sColor + c];
  }
}

template <typename T>
void Image<T>::FillRect(const Pixel<T>& value, const Rect& area) {
  if (area.IsEmpty()) return;
  const int first = format.FirstColorIndex();
  const int alpha = format.AlphaIndex();
  // The value is indexed with this image's channel positions, so its colour and alpha must sit
  // where this format puts them. Without alpha on both sides, existing alpha stays.
  const bool writeAlpha = format.hasAlpha && value.format.hasAlpha;
  for (int y = area.top; y < area.bottom; ++y) {
    T* d = PixelAddress(area.left, y);
    for (int x = area.left; x < area.right; ++x, d += pixelStride) {
      for (int c = first; c < first + format.colorChannels; ++c) d[c] = value.data[c];
      if (writeAlpha) d[alpha] = value.data[alpha];
    }
  }
}

template <>
void Image<unsigned short>::SampleBilinearFixed(const int32_t position[2],
                                                Pixel<unsigned short>& out) const {
  const Rect& r = GetRect();
  // Stopping 50/65536 short of the right edge keeps ix at most right - 1. The rectangle must not
  // be empty, since clamp needs ordered bounds.
  const int64_t x = std::clamp<int64_t>(position[0], int64_t(r.left) * 65536, int64_t(r.right) * 65536 - 50);
  const int64_t y = std::clamp<int64_t>(position[1], int64_t(r.top) * 65536, int64_t(r.bottom) * 65536 - 50);
  const int ix = int(x >> 16), iy = int(y >> 16);
  const int64_t fx = x - int64_t(ix) * 65536, fy = y - int64_t(iy) * 65536;
  const unsigned short* p00 = PixelAddress(ix, iy);
  const bool hasRight = ix + 1 < r.right, hasBelow = iy + 1 < r.bottom;
  // On the last column or row the missing neighbours fall back to the edge pixel, so nothing
  // outside the image is read.
  const unsigned short* p10 = hasRight ? p00 + pixelStride : p00;
  const unsigned short* p01 = hasBelow ? p00 + rowStride : p00;
  const unsigned short* p11 = hasBelow ? (hasRight ? p00 + diagonalStride : p01) : p10;
  // Products reach 2^32, hence the 64-bit fractions. Each weight is truncated, so they total at
  // most 65536 and the sum below fits 32 bits. With fx = fy = 1 they are 65534, 0, 0, 0, and a
  // flat 32768 gives 32767.
  const uint32_t w00 = uint32_t(((65536 - fx) * (65536 - fy)) >> 16);
  const uint32_t w10 = uint32_t(((65536 - fy) * fx) >> 16);
  const uint32_t w01 = uint32_t(((65536 - fx) * fy) >> 16);
  const uint32_t w11 = uint32_t((fx * fy) >> 16);
  for (int s = 0; s < format.totalChannels; ++s) {
    out.data[s] = static_cast<unsigned short>(
        (w00 * p00[s] + w01 * p01[s] + w10 * p10[s] + w11 * p11[s]) >> 16);
  }
}

// The header declares both instantiations extern; the template bodies above are emitted here for
// other units to link.
template class Image<unsigned char>;
template class Image<unsigned short>;
