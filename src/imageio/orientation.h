// Turning loaded pixels upright from a TIFF/EXIF orientation code.
#pragma once

#include <memory>

#include "image/image_buffer.h"

// True for the codes that loading turns (3, 6 and 8); mirrored codes stay.
bool OrientationTurnsPixels(int orientation);

// A new buffer with `source` turned upright for 3, 6 or 8 (6 and 8 swap width
// and height); every channel of a pixel moves together. Throws std::bad_alloc.
std::shared_ptr<KWImageBuffer> TurnUpright(const KWImageBuffer& source, int orientation);
