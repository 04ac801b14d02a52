// Pixel memory for the full render's block and input images, kept from
// block to block and from render to render of one pipeline: faulting in the
// fresh pages of a 100 MB image costs more than the copies into it.
#pragma once

#include <cstddef>
#include <memory>

#include "image/image_buffer.h"
#include "image/rect.h"

class RenderScratch {
 public:
  enum Slot { kBlock = 0, kInput = 1, kSlotCount = 2 };

  // A non-owning buffer over rect in the slot's memory, which grows when too
  // small; the pixels are whatever the slot last held. It stays valid until
  // the next call for the same slot or Release. Throws std::bad_alloc.
  KWImageBuffer Buffer(Slot slot, const Rect& rect, int bytesPerSample, int channels);
  void Release();

 private:
  std::unique_ptr<unsigned char[]> memory_[kSlotCount];
  size_t bytes_[kSlotCount] = {};
};
