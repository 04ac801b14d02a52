/*
 * Builds the one-channel selection mask at the document's sample depth. ReadSelectionMask picks
 * the sample type from the depth, then either converts the host's 8-bit mask plane or, without a
 * selection, fills the filter rectangle with the full value. Results are status codes, 0 for
 * success, and running out of memory becomes a status too. A null mask together with status 0 is a
 * valid result: it stands for a full selection of the whole image.
 */
#include "plugin/selection_mask.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "plugin/host_data.h"
#include "plugin/module_state.h"

template <> uint8_t MaskSampleFromHost<uint8_t>(uint8_t v) { return v; }
template <> uint16_t MaskSampleFromHost<uint16_t>(uint8_t v) {
  // Full is 32768 here, not 65535, and adding 128, about half the divisor, rounds to nearest: 1
  // gives 129, 128 gives 16448 and 255 gives exactly 32768.
  return uint16_t((uint32_t(v) * 32768u + 128u) / 255u);
}
template <> float MaskSampleFromHost<float>(uint8_t v) {
  return float(v) / 255.0f;
}
template <> uint8_t FullMaskValue<uint8_t>() { return 255; }
// Must equal what MaskSampleFromHost makes of 255, because AllFull compares for exact equality.
template <> uint16_t FullMaskValue<uint16_t>() { return 0x8000; }
template <> float FullMaskValue<float>() { return 1.0f; }

namespace {

// Copying the bytes avoids reading a T through a pointer that may not be aligned for it.
template <class T> T SampleAt(const KWImageBuffer &image, int x, int y) {
  T value;
  std::memcpy(&value, image.ByteAddress(x, y), sizeof value);
  return value;
}

// False at the first sample that is not full (a NaN is not); an empty mask
// has nothing selected.
template <class T> bool AllFull(const KWImageBuffer &mask) {
  if (mask.rect.IsEmpty())
    return false;
  const T full = FullMaskValue<T>();
  for (int y = mask.rect.top; y < mask.rect.bottom; ++y)
    for (int x = mask.rect.left; x < mask.rect.right; ++x)
      if (!(SampleAt<T>(mask, x, y) == full))
        return false;
  return true;
}

} // namespace

Rect NonZeroBounds(const KWImageBuffer &image) {
  const Rect &r = image.rect;
  // Starts inside out, so that the first hit sets all four sides. Right and bottom are exclusive:
  // a single pixel at (3, 5) gives left 3, top 5, right 4, bottom 6.
  Rect bounds(r.right, r.bottom, r.left, r.top);
  bool any = false;
  for (int y = r.top; y < r.bottom; ++y) {
    const unsigned char *row = image.ByteAddress(r.left, y);
    for (int x = r.left; x < r.right; ++x) {
      // Looks at the first byte of each pixel only, which is the whole sample in an 8-bit,
      // one-channel mask.
      if (row[ptrdiff_t(x - r.left) * image.pixelBytes] == 0)
        continue;
      any = true;
      bounds.left = std::min(bounds.left, x);
      bounds.top = std::min(bounds.top, y);
      bounds.right = std::max(bounds.right, x + 1);
      bounds.bottom = std::max(bounds.bottom, y + 1);
    }
  }
  return any ? bounds : Rect();
}

// The source is read as 8-bit samples and the destination must hold samples of type T. Pixels
// outside the overlap and channels beyond the smaller count are left untouched.
template <class T>
void CopySamples(const KWImageBuffer &source, KWImageBuffer &destination) {
  const Rect common = source.rect.Intersected(destination.rect);
  if (common.IsEmpty())
    return;
  const int channels = std::min(source.channels, destination.channels);
  for (int y = common.top; y < common.bottom; ++y) {
    for (int x = common.left; x < common.right; ++x) {
      const unsigned char *from = source.ByteAddress(x, y);
      unsigned char *to = destination.ByteAddress(x, y);
      for (int c = 0; c < channels; ++c) {
        const T value = MaskSampleFromHost<T>(from[c]);
        std::memcpy(to + size_t(c) * sizeof(T), &value, sizeof value);
      }
    }
  }
}

template <class T>
int32_t MakeMaskFromHost(const KWImageBuffer &hostMask,
                         std::unique_ptr<KWImageBuffer> &mask,
                         bool &fullySelected) {
  Rect area = hostMask.rect;
  if (area == ImageRect()) {
    // A selection inside the whole image is kept only as large as its
    // bounds; one with nothing selected keeps the whole rectangle, all zero,
    // so that nothing is painted.
    const Rect bounds = NonZeroBounds(hostMask);
    if (!bounds.IsEmpty())
      area = bounds;
  }
  try {
    mask = std::make_unique<KWImageBuffer>(area, int(sizeof(T)), 1);
    CopySamples<T>(hostMask, *mask);
  } catch (const std::bad_alloc &) {
    // No exception leaves for lack of memory: the caller gets a null mask and a status, and
    // fullySelected keeps its old value.
    mask.reset();
    return -108;
  }
  // Measured after the cut to the bounds: a solid 10 x 10 selection in a 100 x 100 image counts as
  // fully selected, while one soft pixel in it makes this false.
  fullySelected = AllFull<T>(*mask);
  return 0;
}

template <class T>
int32_t MakeConstantMask(const Rect &area, T value,
                         std::unique_ptr<KWImageBuffer> &mask) {
  // Dropped first, so that the whole-image case returns with no mask.
  mask.reset();
  if (area == ImageRect())
    return 0;
  try {
    mask = std::make_unique<KWImageBuffer>(area, int(sizeof(T)), 1);
  } catch (const std::bad_alloc &) {
    mask.reset();
    return -108;
  }
  // An empty area still gets a mask object, but it has no first row to take an address from.
  if (area.IsEmpty())
    return 0;
  // Only the first row is filled sample by sample; the others are copied from it.
  unsigned char *first = mask->ByteAddress(area.left, area.top);
  for (int x = 0; x < area.Width(); ++x)
    std::memcpy(first + size_t(x) * sizeof(T), &value, sizeof value);
  const size_t rowBytes = size_t(area.Width()) * sizeof(T);
  for (int y = area.top + 1; y < area.bottom; ++y)
    std::memcpy(mask->ByteAddress(area.left, y), first, rowBytes);
  return 0;
}

// The template bodies are in this source file, so other files can link only to the types listed
// here; a new sample type needs its own lines.
template int32_t MakeMaskFromHost<uint8_t>(const KWImageBuffer &,
                                           std::unique_ptr<KWImageBuffer> &,
                                           bool &);
template int32_t MakeMaskFromHost<uint16_t>(const KWImageBuffer &,
                                            std::unique_ptr<KWImageBuffer> &,
                                            bool &);
template int32_t MakeMaskFromHost<float>(const KWImageBuffer &,
                                         std::unique_ptr<KWImageBuffer> &,
                                         bool &);
template int32_t MakeConstantMask<uint8_t>(const Rect &, uint8_t,
                                           std::unique_ptr<KWImageBuffer> &);
template int32_t MakeConstantMask<uint16_t>(const Rect &, uint16_t,
                                            std::unique_ptr<KWImageBuffer> &);
template int32_t MakeConstantMask<float>(const Rect &, float,
                                         std::unique_ptr<KWImageBuffer> &);
template void CopySamples<uint8_t>(const KWImageBuffer &, KWImageBuffer &);
template void CopySamples<uint16_t>(const KWImageBuffer &, KWImageBuffer &);
template void CopySamples<float>(const KWImageBuffer &, KWImageBuffer &);

int32_t ReadSelectionMask(std::unique_ptr<KWImageBuffer> &mask,
                          bool &fromTransparency, bool &fullySelected) {
  ClearHostRequests();
  fromTransparency = false;
  // A depth of 0 is taken as 8. Depths 8, 16 and 32 give 1, 2 and 4 bytes; another depth gives 0
  // and ends in the default cases with -1.
  const int depth = Module().record->depth == 0 ? 8 : Module().record->depth;
  const int bytes = depth == 8 || depth == 16 || depth == 32 ? depth / 8 : 0;
  if (Module().record->haveMask != 0) {
    // Dropped before the read, so that a failed read does not leave an earlier mask behind.
    mask.reset();
    MaskPlane plane = ReadMaskPlane(HostFilterRect());
    if (plane.status != 0)
      return plane.status;
    switch (bytes) {
    case 1:
      return MakeMaskFromHost<uint8_t>(plane.buffer, mask, fullySelected);
    case 2:
      return MakeMaskFromHost<uint16_t>(plane.buffer, mask, fullySelected);
    case 4:
      return MakeMaskFromHost<float>(plane.buffer, mask, fullySelected);
    default:
      return -1;
    }
  }
  // Without a host selection the filter rectangle itself counts as the selection, full throughout.
  fullySelected = true;
  mask.reset();
  const Rect filter = HostFilterRect();
  switch (bytes) {
  case 1:
    return MakeConstantMask<uint8_t>(filter, FullMaskValue<uint8_t>(), mask);
  case 2:
    return MakeConstantMask<uint16_t>(filter, FullMaskValue<uint16_t>(), mask);
  case 4:
    return MakeConstantMask<float>(filter, FullMaskValue<float>(), mask);
  default:
    return -1;
  }
}
