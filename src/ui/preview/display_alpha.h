// The display correction writes only colours into an ARGB block: its alpha
// bytes come back opaque. Pictures of images with transparency take their
// alpha from the image itself, so the matte shows through.
#pragma once

#include "image/image.h"

// Puts the alpha samples of `image` into every fourth byte of `argb`
// (width x height pixels, rows of 4 x width bytes, Qt's ARGB32 order). An
// image without alpha leaves the block as it is.
void CopyAlphaToArgb(const Image<unsigned char>& image, unsigned char* argb);
