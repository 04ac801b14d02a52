/*
 * Hands out image buffers over memory that each slot keeps and replaces only when a request
 * outgrows it.
 */
#include "render/pipeline/render_scratch.h"

KWImageBuffer RenderScratch::Buffer(Slot slot, const Rect& rect, int bytesPerSample, int channels) {
  const int64_t width = rect.Width() > 0 ? rect.Width() : 0;
  const int64_t height = rect.Height() > 0 ? rect.Height() : 0;
  const int32_t rowBytes = KWImageBuffer::PaddedRowBytes(width, bytesPerSample, channels);
  const size_t bytes = size_t(height) * size_t(rowBytes);
  if (bytes > bytes_[slot] || !memory_[slot]) {
    // The old memory goes first, so growing never needs both at once.
    memory_[slot].reset();
    // Zeroed before allocating: if new throws, the slot is consistently empty and the next call
    // tries again.
    bytes_[slot] = 0;
    // An empty rect still gets one byte, so the pointer is never null.
    memory_[slot].reset(new unsigned char[bytes > 0 ? bytes : 1]);
    bytes_[slot] = bytes;
  }
  return KWImageBuffer::Wrap(memory_[slot].get(), rect, bytesPerSample, channels, rowBytes);
}

void RenderScratch::Release() {
  for (int i = 0; i < kSlotCount; ++i) {
    memory_[i].reset();
    bytes_[i] = 0;
  }
}
