// KWImageBuffer: one block of interleaved samples covering a document rectangle.
//
// A buffer made by its allocating constructor owns its block (rows padded to
// 4 bytes, contents undefined). A view borrows another buffer's block and must
// not outlive it. No Qt: the host plug-in links this.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/rect.h"

class KWImageBuffer {
 public:
  unsigned char* pixels = nullptr;
  int32_t rowBytes = 0;
  int32_t pixelBytes = 0;
  int32_t bytesPerSample = 0;
  int32_t channels = 0;
  Rect rect;
  bool ownsPixels = false;
  int32_t pixelStride = 0;  // in samples
  int32_t rowStride = 0;    // in samples
  int32_t diagonalStride = 0;

  // An empty, non-owning record, to be filled as a view.
  KWImageBuffer() = default;
  // Allocates height x rowBytes bytes; throws std::bad_alloc.
  KWImageBuffer(const Rect& rect, int bytesPerSample, int channels);
  virtual ~KWImageBuffer();

  KWImageBuffer(const KWImageBuffer&) = delete;
  KWImageBuffer& operator=(const KWImageBuffer&) = delete;
  KWImageBuffer(KWImageBuffer&& other) noexcept;
  KWImageBuffer& operator=(KWImageBuffer&& other) noexcept;

  // A non-owning view of `area` (inside this buffer's rectangle).
  KWImageBuffer View(const Rect& area) const;
  // A non-owning record over caller-supplied memory.
  static KWImageBuffer Wrap(void* pixels, const Rect& rect, int bytesPerSample, int channels,
                            int rowBytes);

  // Byte address of pixel (x, y), document coordinates.
  unsigned char* ByteAddress(int x, int y) const {
    return pixels + ptrdiff_t(y - rect.top) * rowBytes + ptrdiff_t(x - rect.left) * pixelBytes;
  }

  // Raw byte copy of `area` clipped to both buffers; pixelBytes must match.
  void CopyRect(Rect area, const KWImageBuffer& source);

  static int32_t PaddedRowBytes(int64_t width, int bytesPerSample, int channels);

 private:
  void ComputeStrides();
};
