// A brush image cut to its visible body. The media place their strokes as
// if each brush filled its quad; a brush drawn with transparent margins
// covers a part of it and leaves the paper showing between dense strokes.
#pragma once

#include <memory>

#include "image/image.h"

// The brush cut to the box of its pixels with alpha above 0; the brush
// itself when it has no alpha, nothing visible, or no margin to cut.
std::shared_ptr<Image<unsigned char>> BrushBody(const std::shared_ptr<Image<unsigned char>>& brush);
