// Paints an area's strokes into a tile mask for the masking stage.
//
// The mask holds one tile of the document; stroke points scale with the whole
// `document` rectangle (only its width and height count). Strokes paint on
// top of the mask's current values. Both depths go through an 8-bit alpha
// channel, so a 16-bit mask has 256 levels: 255 is written as 32768. The
// strokes are only read, so several tiles may paint the same strokes at once.
// The abort tester is polled per segment, dab and row; an abort leaves the
// rows already copied back written.
#pragma once

#include <vector>

#include "image/image.h"
#include "image/rect.h"
#include "image/render_exception.h"
#include "masks/mask_brush_stroke.h"

void PaintStrokesIntoMask8(const std::vector<MaskBrushStrokePtr>& strokes, const Rect& document,
                           SingleChannelImage<unsigned char>& mask, AbortTester& abort);
void PaintStrokesIntoMask16(const std::vector<MaskBrushStrokePtr>& strokes, const Rect& document,
                            SingleChannelImage<unsigned short>& mask, AbortTester& abort);
