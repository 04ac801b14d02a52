/*
 * Manages the geometry and lifetime of a pixel block. The constructor allocates padded rows, while
 * View and Wrap fill a record whose ownsPixels stays false, so its destructor frees nothing. All
 * three set the byte sizes before ComputeStrides, which derives the sample strides from them.
 */
#include "image/image_buffer.h"

#include <cstring>
#include <new>
#include <utility>

int32_t KWImageBuffer::PaddedRowBytes(int64_t width, int bytesPerSample, int channels) {
  const int64_t raw = width * bytesPerSample * channels;
  // Rounds up to a multiple of 4: 5 pixels of 3 one-byte channels give 15, padded to 16.
  const int64_t padded = (raw + 3) & ~int64_t(3);
  if (padded > INT32_MAX) throw std::bad_alloc();
  return int32_t(padded);
}

KWImageBuffer::KWImageBuffer(const Rect& r, int bps, int ch)
    : bytesPerSample(bps), channels(ch), rect(r) {
  // An inverted rectangle counts as empty here, though rect keeps its original edges.
  const int64_t width = r.Width() > 0 ? r.Width() : 0;
  const int64_t height = r.Height() > 0 ? r.Height() : 0;
  rowBytes = PaddedRowBytes(width, bps, ch);
  pixelBytes = bps * ch;
  ComputeStrides();
  const size_t bytes = size_t(height) * size_t(rowBytes);
  pixels = static_cast<unsigned char*>(::operator new(bytes > 0 ? bytes : 1));
  ownsPixels = true;
}

KWImageBuffer::~KWImageBuffer() {
  if (ownsPixels) ::operator delete(pixels);
}

// The member defaults leave ownsPixels false, so the assignment frees nothing first.
KWImageBuffer::KWImageBuffer(KWImageBuffer&& o) noexcept { *this = std::move(o); }

KWImageBuffer& KWImageBuffer::operator=(KWImageBuffer&& o) noexcept {
  if (this == &o) return *this;
  if (ownsPixels) ::operator delete(pixels);
  pixels = o.pixels;
  rowBytes = o.rowBytes;
  pixelBytes = o.pixelBytes;
  bytesPerSample = o.bytesPerSample;
  channels = o.channels;
  rect = o.rect;
  ownsPixels = o.ownsPixels;
  pixelStride = o.pixelStride;
  rowStride = o.rowStride;
  diagonalStride = o.diagonalStride;
  // Ownership moves with the block, so only one destructor frees it.
  o.ownsPixels = false;
  o.pixels = nullptr;
  return *this;
}

void KWImageBuffer::ComputeStrides() {
  // Five 16-bit RGB pixels: pixelBytes 6 and rowBytes 32 give strides 3, 16 and 19.
  pixelStride = bytesPerSample ? pixelBytes / bytesPerSample : 0;
  rowStride = bytesPerSample ? rowBytes / bytesPerSample : 0;
  diagonalStride = pixelStride + rowStride;
}

KWImageBuffer KWImageBuffer::View(const Rect& area) const {
  KWImageBuffer v;
  v.pixels = ByteAddress(area.left, area.top);
  // Rows keep the parent's spacing, however narrow the area.
  v.rowBytes = rowBytes;
  v.pixelBytes = pixelBytes;
  v.bytesPerSample = bytesPerSample;
  v.channels = channels;
  v.rect = area;
  v.ComputeStrides();
  return v;
}

KWImageBuffer KWImageBuffer::Wrap(void* px, const Rect& r, int bps, int ch, int rb) {
  KWImageBuffer v;
  v.pixels = static_cast<unsigned char*>(px);
  v.rowBytes = rb;
  v.pixelBytes = bps * ch;
  v.bytesPerSample = bps;
  v.channels = ch;
  v.rect = r;
  v.ComputeStrides();
  return v;
}

void KWImageBuffer::CopyRect(Rect area, const KWImageBuffer& source) {
  area.Intersect(source.rect);
  area.Intersect(rect);
  if (area.IsEmpty()) return;
  const size_t bytes = size_t(area.Width()) * size_t(pixelBytes);
  // Padding is left untouched; memmove tolerates overlap within a row.
  for (int y = area.top; y < area.bottom; ++y)
    std::memmove(ByteAddress(area.left, y), source.ByteAddress(area.left, y), bytes);
}
