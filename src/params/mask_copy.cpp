/*
 * Copies the area two mask buffers share, changing the sample depth where they differ.
 * CopyMaskBuffer first turns away layouts it cannot walk, then intersects the rectangles. Matching
 * layouts are copied a row at a time; otherwise the pair of depths selects a CopyRows instance,
 * which converts sample by sample.
 */
#include "params/mask_copy.h"

#include <algorithm>
#include <cstring>

#include "image/bit_depth.h"

namespace {

template <typename D, typename S>
D ConvertSample(S v) {
  // Sizes alone choose the conversion, so both types must be the unsigned 8-bit or 16-bit sample
  // types.
  if constexpr (sizeof(D) == sizeof(S)) return v;
  else if constexpr (sizeof(D) == 1) return To8Bit(v);
  else return To16Bit(v);
}

template <typename S, typename D>
void CopyRows(const KWImageBuffer& source, KWImageBuffer& destination, const Rect& area) {
  // Strides count samples, not bytes, because the typed pointers below advance by samples: 8-byte
  // pixels with 2-byte samples give 4.
  const int sourceStride = source.pixelBytes / source.bytesPerSample;
  const int destinationStride = destination.pixelBytes / destination.bytesPerSample;
  // With 4 samples per source pixel and 1 per destination pixel, only the first is copied and the
  // other three are stepped over.
  const int channels = std::min(sourceStride, destinationStride);
  for (int y = area.top; y < area.bottom; ++y) {
    const S* from = reinterpret_cast<const S*>(source.ByteAddress(area.left, y));
    D* to = reinterpret_cast<D*>(destination.ByteAddress(area.left, y));
    for (int x = 0; x < area.Width(); ++x) {
      for (int c = 0; c < channels; ++c) to[c] = ConvertSample<D>(from[c]);
      from += sourceStride;
      to += destinationStride;
    }
  }
}

bool IsMaskDepth(int bytesPerSample) { return bytesPerSample == 1 || bytesPerSample == 2; }

}  // namespace

KWResult CopyMaskBuffer(const PixelFormat&, const std::shared_ptr<KWImageBuffer>& source,
                        KWImageBuffer& destination) {
  if (!source || !source->pixels || !destination.pixels) return KWResult::kDone;
  if (!IsMaskDepth(source->bytesPerSample) || !IsMaskDepth(destination.bytesPerSample))
    return KWResult::kDone;
  // This keeps both strides in CopyRows at 1 or more; a stride of 0 would never advance its
  // pointer.
  if (source->pixelBytes < source->bytesPerSample ||
      destination.pixelBytes < destination.bytesPerSample)
    return KWResult::kDone;
  const Rect area = source->rect.Intersected(destination.rect);
  if (area.IsEmpty()) return KWResult::kDone;

  const bool sameLayout = source->bytesPerSample == destination.bytesPerSample &&
                          source->pixelBytes == destination.pixelBytes;
  if (sameLayout) {
    // Widened before multiplying, so the product is not limited to int. Only the overlap's bytes
    // are counted, leaving pixels beside it untouched.
    const size_t rowBytes = size_t(area.Width()) * size_t(destination.pixelBytes);
    for (int y = area.top; y < area.bottom; ++y)
      std::memcpy(destination.ByteAddress(area.left, y), source->ByteAddress(area.left, y),
                  rowBytes);
  } else if (source->bytesPerSample == 1 && destination.bytesPerSample == 1) {
    CopyRows<unsigned char, unsigned char>(*source, destination, area);
  } else if (source->bytesPerSample == 1) {
    CopyRows<unsigned char, unsigned short>(*source, destination, area);
  } else if (destination.bytesPerSample == 1) {
    CopyRows<unsigned short, unsigned char>(*source, destination, area);
  } else {
    CopyRows<unsigned short, unsigned short>(*source, destination, area);
  }
  return KWResult::kDone;
}
