// The comics stroke renderer: turns one tile's stroke layer (the picture's
// colours in colour mode, empty in black-and-white mode) into a comic
// page: halftone dots, then ink lines where the picture is locally darker
// than its surroundings and screen-tone shading in the dark areas, redrawn
// inside every painted area with that area's own values, multiplied into the
// layer's colours.
//
// The comics medium keeps no strokes: every mark is made per tile from the
// source, so the renderer holds only the brush groups of the shading. It is
// made by the set-up task and read by all tile tasks at once; Render writes
// only the layer and images of its own. Failures of the called passes leave
// as exceptions (RenderAbortException, RenderException, std::bad_alloc).
#pragma once

#include <memory>

#include "image/image.h"
#include "image/progress.h"
#include "media/comics/comics_traits.h"
#include "paint/toolkit/brush_texture.h"
#include "paint/toolkit/stroke_settings.h"
#include "render/pipeline/render_context.h"

// The comics readings of the settings' parameters.
// COsm is COcm; any other value (CObm among them) is black and white.
bool IsComicsColorMode(const StrokeSettings& settings);
// PTth x 0.01, times 0.6 in black-and-white mode: dot opacity in colour
// mode, tone threshold in black and white.
float HalftoneAmount(const StrokeSettings& settings);
// COss x 0.01.
float ShadingScale(const StrokeSettings& settings);
// STtr x 0.01.
float ComicsShadingAmount(const StrokeSettings& settings);

// The 16-bit grey (0..32768) of the source at every target pixel, the source
// read at the pixel reflected into its rectangle; transparent source pixels
// give 0. No progress.
template <typename T>
void SampleLuminance16(const Image<T>& source, SingleChannelImage<unsigned short>& target);

// Multiplies the colours (not alpha) of the layer by line / full at every
// pixel; inside the outer ring a pixel whose line value differs from all
// eight neighbours by half the scale or more is a speck of the thresholds
// and takes the opposite value.
template <typename T>
void ApplyLineInk(Image<T>& layer, const SingleChannelImage<T>& line);

template <typename T, typename U>
class ComicsStrokeRenderer {
 public:
  // Draws over the layer in place; source is the render's input, data gives
  // the painted areas and their masks. The tones and ink lines are those of
  // passes over `work` (the tile grown by the margin; the layer's rectangle
  // when null), which holds the layer; each pass is worked out only as far
  // past the layer as the blurs after it read, while the dots and the ink
  // laid on a pixel read only its neighbours. A working rectangle of 2
  // pixels or less across leaves the layer as it is.
  void Render(const RenderContext<T>& context, const StrokeSettings& settings, Image<T>& layer,
              const Image<T>& source, const ComicsPipelineData<T>& data, ProgressUpdateSink* progress,
              const Rect* work = nullptr) const;

  std::shared_ptr<TextureList> brushTextures;
};

extern template class ComicsStrokeRenderer<unsigned char, unsigned char>;
extern template class ComicsStrokeRenderer<unsigned short, unsigned char>;
