// Copying a host mask into a render context's buffer.
#pragma once

#include <memory>

#include "image/image_buffer.h"
#include "image/kw_result.h"
#include "image/pixel_format.h"

// Copies the overlap of the two rectangles from source into destination,
// converting between 8 and 16 bits per sample (16-bit full scale 32768).
// Per pixel, only the samples both buffers hold are written; the rest of the
// destination stays. A null source, or a depth other than 1 or 2 bytes on
// either side, copies nothing. `format` names the pixels' meaning; the
// layout is taken from the buffers. Always 0.
KWResult CopyMaskBuffer(const PixelFormat& format, const std::shared_ptr<KWImageBuffer>& source,
                        KWImageBuffer& destination);
