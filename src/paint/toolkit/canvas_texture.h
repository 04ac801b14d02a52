// The paper structure under every medium: the loaded paper scaled once per
// render to the document and view (the canvas), then laid repeating over
// each tile and normalised by the whole canvas's range into a relief mask.
//
// The canvas is always 8-bit, one channel; canvas tiles are one channel of
// the pipeline's T, 0..255 or 0..32768. Without a paper (a failed load the
// media swallowed) the canvas stays empty and tiles come out flat, 0.
#pragma once

#include <memory>

#include "image/image.h"
#include "image/progress.h"
#include "image/rect.h"

// Canvas sides beyond this are refused as out of memory.
constexpr int kMaxCanvasSide = 32768;

// Scales the paper's first channel into a new canvas held by `canvas` and
// returns the scale factor (2 zoom + 1) clamp(min(D, P) / 400, 0.05, 5) /
// scale. An empty paper holder empties the canvas and returns 0. Throws
// std::bad_alloc when the canvas would be too large to allocate.
// document is the render's filterRect, scale its scale.
double PrepareCanvasTexture(const std::shared_ptr<Image<unsigned char>>& paper,
                            std::shared_ptr<Image<unsigned char>>& canvas, double zoom, const Rect& document,
                            double scale);

// Fills the tile with the canvas repeated from the canvas origin, then
// normalises it to floor(full (v - min) / max), so the paper's grain stays
// continuous down to its lowest value. min and max are those of the whole
// canvas, never of the part under the tile: every tile holds the values the
// whole picture has there, however the picture is cut. Polls the abort
// tester at every row start and reports each of the two passes into its half
// of the sink (both may be null).
template <typename T>
void FillCanvasTile(const std::shared_ptr<Image<unsigned char>>& canvas, SingleChannelImage<T>& tile,
                    AbortTester* abort, ProgressUpdateSink* progress);
