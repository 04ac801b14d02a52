// The run's selection mask, taken from the host's 8-bit selection into the
// document's sample type (8-bit, 16-bit or float), cropped to what is
// selected, with the test for everything selected.
#pragma once

#include <cstdint>
#include <memory>

#include "image/image_buffer.h"
#include "image/rect.h"

// Result 0, -108 (out of memory), -1 (unsupported depth) or the host's
// mapped error. A null mask means everything is selected.
int32_t ReadSelectionMask(std::unique_ptr<KWImageBuffer> &mask,
                          bool &fromTransparency, bool &fullySelected);

// `hostMask` is a one-byte view of the host's selection; it is not owned.
template <class T>
int32_t MakeMaskFromHost(const KWImageBuffer &hostMask,
                         std::unique_ptr<KWImageBuffer> &mask,
                         bool &fullySelected);
template <class T>
int32_t MakeConstantMask(const Rect &area, T value,
                         std::unique_ptr<KWImageBuffer> &mask);
// The bounds of the nonzero samples; (0, 0, 0, 0) when there are none.
Rect NonZeroBounds(const KWImageBuffer &image);
// Converts the 8-bit samples of the two images' common rectangle.
template <class T>
void CopySamples(const KWImageBuffer &source, KWImageBuffer &destination);

// The sample a host selection value v becomes, and the full value.
template <class T> T MaskSampleFromHost(uint8_t v);
template <class T> T FullMaskValue();
