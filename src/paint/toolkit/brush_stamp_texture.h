// The 16-bit stamp that the pencil, colour-pencil and watercolour operations
// sample: coverage from the brush's alpha, and a value letting its grey show
// through by greyAmount (0 gives full value wherever the brush covers).
#pragma once

#include "image/image.h"

// Scales the 8-bit grey-with-alpha brush onto the texture's rectangle and
// fills every texture pixel: alpha = clamp(((a x 32768 + 128) / 255) x
// alphaScale, 0, 32768), value = clamp((g / 255 x greyAmount + 1 -
// greyAmount) x alpha, 0, 32768), both truncated; NaN factors give 0. The
// texture is premultiplied when greyAmount lies in 0..1. A brush without
// alpha counts as opaque; a texture without alpha receives only the value.
// T, the render's sample type, changes nothing.
// Throws std::bad_alloc when memory runs out; the texture may then be partly
// written.
template <typename T>
void BuildBrushTexture(const Image<unsigned char>& brush, Image<unsigned short>& texture, double alphaScale,
                       double greyAmount);

extern template void BuildBrushTexture<unsigned char>(const Image<unsigned char>&, Image<unsigned short>&,
                                                      double, double);
extern template void BuildBrushTexture<unsigned short>(const Image<unsigned char>&, Image<unsigned short>&,
                                                       double, double);
