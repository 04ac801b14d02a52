// Small generated pictures for the batch parts' tests and gallery.
#pragma once

#include <cstdint>
#include <memory>

#include "image/image.h"

// A width x height picture at (0, 0) of format, every pixel the colour
// (r, g, b) and, when the format has alpha, a; alpha sits where the format
// says (first or last).
std::shared_ptr<Image<unsigned char>> SolidBatchImage(int width, int height, const PixelFormat& format,
                                                      uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);

// An RGB picture with a diagonal gradient whose hue follows seed, so that
// neighbouring strip items look different.
std::shared_ptr<Image<unsigned char>> GradientBatchImage(int width, int height, int seed);
