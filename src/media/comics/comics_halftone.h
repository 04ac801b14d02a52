// The comics medium's halftone dots: amplitude-modulated screens over a
// tile's stroke layer. Dot centres sit on a square lattice of the cell size
// turned by the screen angle; a pixel takes ink where its distance from the
// nearest centre (in cells) is below the ink amount sampled there, with an
// edge softened by PTbs.
//
// Shared rules: "full" is 255 (8-bit) or 32768 (16-bit); the layer has three
// colour samples (the first three colour positions are screened) and alpha;
// every working image is over the layer's rectangle (the colour dots only
// over bands of its rows) and freed on return.
// Abort is polled at row starts (RenderAbortException), out of memory leaves
// as std::bad_alloc. Tiles call the passes at once on their own layers.
#pragma once

#include "image/image.h"
#include "image/progress.h"
#include "render/pipeline/render_context.h"

// Black paper dots in the tones below the threshold, on white: the layer
// becomes opaque white with black dots (screen angle 45 degrees). The tones
// are those of a blur over toneArea (the layer's rectangle when null), which
// holds the layer; they are worked out only over MonochromeToneRect, where
// the luminance, the unblurred 16-bit grey of the source, must be given.
// Only the source's alpha is read. A threshold of 0 leaves the layer.
template <typename T>
void RenderMonochromeHalftone(Image<T>& layer, const SingleChannelImage<unsigned short>& luminance,
                              const Image<T>& source, double cellSize, float threshold,
                              const RenderContext<T>& context, AbortTester* abort, ProgressUpdateSink* progress,
                              const Rect* toneArea = nullptr);

// What the dots of a layer read of the tones: the layer grown by the pixel
// a dot's lookup strays and by the tones' blur of the cell, within toneArea.
Rect MonochromeToneRect(const Rect& layerRect, const Rect& toneArea, double cellSize);

// Cyan, magenta and yellow dot screens of the layer's own colours laid over
// it with the opacity; an opacity of 0 leaves the layer.
template <typename T>
void RenderColorHalftone(Image<T>& layer, double cellSize, float opacity, const RenderContext<T>& context,
                         AbortTester* abort, ProgressUpdateSink* progress);

// One screen: adds the screen colour, weighted by the coverage, to the dot
// image, the ink amount being 1 - the sampled image's colour sample
// `sampleIndex` at the lookup point. Progress per row over 0..1.
template <typename T>
void AddHalftoneScreen(Image<T>& dots, const Image<T>& sampled, int sampleIndex, const Pixel<T>& colour,
                       double cellSize, double angle, const RenderContext<T>& context, AbortTester* abort,
                       ProgressUpdateSink* progress);

// Screen angles, as stored in single precision.
constexpr float kMonochromeScreenAngle = 0.78539814f;
constexpr float kColorScreenAngles[3] = {0.314159256f, 1.256637024f, 0.0f};

// The dot cell of a screen, in rendered pixels: brushFraction x the brush
// size, at least 3 pixels of the full-size picture. A reduced render (scale,
// document over rendered size, above 1) gets the cell the full render has,
// reduced. The screens lay a cell under 2 pixels as the ink its dots
// average to, as a reduction of the full render shows them, not as dots.
double HalftoneCellSize(double brushFraction, double brushSize, double scale);

// The width of the soft dot edge, in cells: PTbs x -0.0025 + 0.5 in single
// precision (0.5 down to 0.25 over the control's range).
double HalftoneEdgeWidth(const ParameterMap& params);
